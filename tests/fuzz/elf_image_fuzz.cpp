// ElfImageFault on any bytes, and on a small whole shared object for this machine that the input
// overwrites in part and cuts: it never reads past the bytes it is given (AddressSanitizer watches a
// buffer of exactly their size), and it accepts nothing shorter than a whole ELF header.

#include <elf.h>
#include <link.h>

#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "platform/internal/elf_image.h"

extern "C" const ElfW(Ehdr) __ehdr_start;

namespace {

// A shared object of 704 bytes: the header, a loadable and a dynamic segment, some content, and three
// section headers at the end (none, bytes in the file, bytes only in memory).
std::string WholeImage() {
    std::string image(704, '\0');
    ElfW(Ehdr) header{};
    std::memcpy(header.e_ident, __ehdr_start.e_ident, EI_NIDENT);
    header.e_type = ET_DYN;
    header.e_machine = __ehdr_start.e_machine;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof header;
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(ElfW(Phdr));
    header.e_phnum = 2;
    header.e_shoff = 512;
    header.e_shentsize = sizeof(ElfW(Shdr));
    header.e_shnum = 3;
    std::memcpy(image.data(), &header, sizeof header);
    ElfW(Phdr) load{};
    load.p_type = PT_LOAD;
    load.p_filesz = 512;
    load.p_memsz = 600;
    ElfW(Phdr) dynamic{};
    dynamic.p_type = PT_DYNAMIC;
    dynamic.p_offset = 256;
    dynamic.p_filesz = 64;
    std::memcpy(image.data() + header.e_phoff, &load, sizeof load);
    std::memcpy(image.data() + header.e_phoff + sizeof load, &dynamic, sizeof dynamic);
    ElfW(Shdr) sections[3]{};
    sections[1].sh_type = SHT_PROGBITS;
    sections[1].sh_offset = 176;
    sections[1].sh_size = 100;
    sections[2].sh_type = SHT_NOBITS;
    sections[2].sh_offset = 400;
    sections[2].sh_size = 1000;
    std::memcpy(image.data() + header.e_shoff, sections, sizeof sections);
    return image;
}

// The fault of exactly these bytes, from a buffer that ends where they end.
std::string FaultOf(const char* bytes, std::size_t size) {
    const auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), bytes, size);
    const std::string fault = ElfImageFault(std::string_view(copy.get(), size));
    FUZZ_CHECK(!fault.empty() || size >= sizeof(ElfW(Ehdr)));
    return fault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string whole = WholeImage();
    static const bool wholeAccepted = [] {
        FUZZ_CHECK(FaultOf(whole.data(), whole.size()).empty());
        return true;
    }();
    (void)wholeAccepted;

    FaultOf(reinterpret_cast<const char*>(data), size);

    // The first two bytes say where the rest is written over the whole image, the next two where it
    // is cut.
    if (size < 4) {
        return 0;
    }
    std::string image = whole;
    const std::size_t at = (data[0] | data[1] << 8) % image.size();
    const std::size_t length = (data[2] | data[3] << 8) % (image.size() + 1);
    image.replace(at, std::min(size - 4, image.size() - at), reinterpret_cast<const char*>(data + 4),
                  std::min(size - 4, image.size() - at));
    FaultOf(image.data(), length);
    return 0;
}
