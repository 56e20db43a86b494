#include "platform/internal/elf_image.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

// The running program's own ELF header, which the linker places at the start of its image: what
// "this machine" means here is what the program itself was built for.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace {

using Header = ElfW(Ehdr);
using Segment = ElfW(Phdr);
using Section = ElfW(Shdr);

// Whether a table of `count` entries of `entrySize` bytes from `offset` on lies within `size` bytes,
// checked without an overflow that a crafted offset or count could use to wrap around.
bool FitsWithin(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize, std::uint64_t size) {
    return offset <= size && count <= (size - offset) / entrySize;
}

// A header structure read from the bytes at the offset, which the caller has found to fit; the
// bytes carry no promise of alignment.
template <class T>
T ReadAt(std::string_view bytes, std::uint64_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::string CutShort(std::string_view bytes, const char* what) {
    return std::string("cut short: ") + what + " beyond its " + std::to_string(bytes.size()) + " bytes";
}

// Why the identification bytes at the start are not those of the running program; empty when they
// are. They decide how the rest is read, so they are looked at before the header's size.
std::string IdentityFault(std::string_view bytes) {
    const auto identity = [&bytes](int index) { return static_cast<unsigned char>(bytes[index]); };
    const Header& own = __ehdr_start;
    if (identity(EI_CLASS) != own.e_ident[EI_CLASS]) {
        return "not built for this machine: its ELF class differs";
    }
    if (identity(EI_DATA) != own.e_ident[EI_DATA]) {
        return "not built for this machine: its byte order differs";
    }
    if (identity(EI_VERSION) != EV_CURRENT) {
        return "not built for this machine: its ELF version differs";
    }
    return {};
}

// Why the header does not describe a shared object for the running program's machine; empty when it
// does.
std::string HeaderFault(const Header& header) {
    if (header.e_version != EV_CURRENT) {
        return "not built for this machine: its ELF version differs";
    }
    if (header.e_machine != __ehdr_start.e_machine) {
        return "not built for this machine: its machine differs";
    }
    if (header.e_type != ET_DYN) {
        return "not a shared object (ELF type " + std::to_string(header.e_type) + ")";
    }
    return {};
}

std::string SegmentsFault(std::string_view bytes, const Header& header) {
    if (header.e_phentsize != sizeof(Segment) || header.e_phnum == 0) {
        return "damaged: no program headers of the size this machine reads";
    }
    if (!FitsWithin(header.e_phoff, header.e_phnum, sizeof(Segment), bytes.size())) {
        return CutShort(bytes, "its program headers end");
    }
    bool loadable = false;
    for (std::uint64_t index = 0; index < header.e_phnum; ++index) {
        const auto segment = ReadAt<Segment>(bytes, header.e_phoff + index * sizeof(Segment));
        const bool load = segment.p_type == PT_LOAD;
        if (!FitsWithin(segment.p_offset, segment.p_filesz, 1, bytes.size())) {
            return CutShort(bytes, load ? "a loadable segment ends" : "a segment ends");
        }
        if (load && segment.p_filesz > segment.p_memsz) {
            return "damaged: a loadable segment holds more bytes in the file than in memory";
        }
        loadable = loadable || load;
    }
    return loadable ? std::string() : "damaged: it has no loadable segment";
}

// The section headers and what they place in the file. The loader does not read them, but they lie
// at the end of the file as linkers write it, so they are what shows a file cut by a few bytes.
std::string SectionsFault(std::string_view bytes, const Header& header) {
    if (header.e_shoff == 0) {
        return {};  // stripped of its section headers, which the loader does without
    }
    if (header.e_shentsize != sizeof(Section)) {
        return "damaged: section headers of a size this machine does not read";
    }
    std::uint64_t count = header.e_shnum;
    if (count == 0) {
        // More sections than the header's field can count: the first section's size holds the number.
        if (!FitsWithin(header.e_shoff, 1, sizeof(Section), bytes.size())) {
            return CutShort(bytes, "its section headers end");
        }
        count = ReadAt<Section>(bytes, header.e_shoff).sh_size;
    }
    if (!FitsWithin(header.e_shoff, count, sizeof(Section), bytes.size())) {
        return CutShort(bytes, "its section headers end");
    }
    for (std::uint64_t index = 0; index < count; ++index) {
        const auto section = ReadAt<Section>(bytes, header.e_shoff + index * sizeof(Section));
        if (section.sh_type != SHT_NOBITS && !FitsWithin(section.sh_offset, section.sh_size, 1, bytes.size())) {
            return CutShort(bytes, "a section ends");
        }
    }
    return {};
}

}  // namespace

std::string ElfImageFault(std::string_view bytes) {
    if (bytes.empty()) {
        return "empty";
    }
    if (bytes.size() < SELFMAG || bytes.substr(0, SELFMAG) != std::string_view(ELFMAG, SELFMAG)) {
        return "not an ELF file";
    }
    if (bytes.size() < EI_NIDENT) {
        return CutShort(bytes, "its ELF header ends");
    }
    std::string fault = IdentityFault(bytes);
    if (!fault.empty()) {
        return fault;
    }
    if (bytes.size() < sizeof(Header)) {
        return CutShort(bytes, "its ELF header ends");
    }
    const auto header = ReadAt<Header>(bytes, 0);
    fault = HeaderFault(header);
    if (fault.empty()) {
        fault = SegmentsFault(bytes, header);
    }
    if (fault.empty()) {
        fault = SectionsFault(bytes, header);
    }
    return fault;
}
