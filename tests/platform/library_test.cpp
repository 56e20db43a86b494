// Loading a shared library from one file: only a whole shared object for this machine, opened once
// without following a link, in a folder that no one but its owner may write to; the loader is given a
// sealed copy of what was checked.

#include "platform/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "scratch_folder.h"

namespace {

const std::string Sample = CHENGLAN_SAMPLE_LIBRARY;

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A copy of the sample library in the scratch folder, with the mode given.
std::string CopyOfSample(const ScratchFolder& folder, mode_t mode = 0755) {
    const std::string path = folder / "libcopy.so";
    std::filesystem::copy_file(Sample, path);
    ::chmod(path.c_str(), mode);
    return path;
}

// A copy of the sample library with its ELF header, or the header of its first loadable segment,
// changed.
std::string ChangedSample(const ScratchFolder& folder, const std::function<void(ElfW(Ehdr)&, ElfW(Phdr)&)>& change) {
    std::string bytes = FileBytes(Sample);
    ElfW(Ehdr) header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::size_t at = header.e_phoff;
    ElfW(Phdr) segment{};
    for (;; at += sizeof segment) {
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        if (segment.p_type == PT_LOAD) {
            break;
        }
    }
    change(header, segment);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + at, &segment, sizeof segment);
    const std::string path = folder / "changed.so";
    PutFile(path, bytes);
    return path;
}

// Whether this process maps the sealed copy made of a library file of that name.
bool Mapped(const std::string& name) {
    return FileBytes("/proc/self/maps").find("/memfd:" + name + " (deleted)") != std::string::npos;
}

TEST(SharedLibraryTest, BindsItsSymbolsAndKeepsThemToItself) {
    ScratchFolder folder;
    SharedLibrary library(CopyOfSample(folder));
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    EXPECT_EQ(library.Fault(), LibraryFault::None);
    EXPECT_EQ(library.Error(), "");
    const auto answer = reinterpret_cast<int (*)()>(library.Symbol("ChenglanSampleAnswer"));
    ASSERT_NE(answer, nullptr) << library.Error();
    EXPECT_EQ(answer(), 42);
    const auto* value = static_cast<const int*>(library.Symbol("ChenglanSampleValue"));
    ASSERT_NE(value, nullptr) << library.Error();
    EXPECT_EQ(*value, 7);
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "ChenglanSampleAnswer"), nullptr) << "its symbols were made global";

    EXPECT_EQ(library.Symbol("NoSuchEntryPoint"), nullptr);
    EXPECT_EQ(library.Error().rfind(folder / "libcopy.so: ", 0), 0u) << library.Error();
    EXPECT_NE(library.Error().find("NoSuchEntryPoint"), std::string::npos) << library.Error();
    EXPECT_NE(library.Symbol("ChenglanSampleAnswer"), nullptr);
    EXPECT_EQ(library.Error(), "") << "a lookup that succeeds clears the last failure";
}

TEST(SharedLibraryTest, UnloadedWhenItsOwnerGoes) {
    ScratchFolder folder;
    const std::string path = CopyOfSample(folder);
    {
        SharedLibrary first(path);
        ASSERT_TRUE(first.IsLoaded()) << first.Error();
        SharedLibrary second(std::move(first));
        EXPECT_FALSE(first.IsLoaded());
        EXPECT_EQ(first.Symbol("ChenglanSampleAnswer"), nullptr);
        EXPECT_FALSE(first.Error().empty());
        SharedLibrary third;
        third = std::move(second);
        EXPECT_FALSE(second.IsLoaded());
        ASSERT_TRUE(third.IsLoaded());
        EXPECT_TRUE(Mapped("libcopy.so"));
        third = SharedLibrary();
        EXPECT_FALSE(Mapped("libcopy.so")) << "replacing the handle did not unload the library";
        third = SharedLibrary(path);
        EXPECT_TRUE(Mapped("libcopy.so"));
    }
    EXPECT_FALSE(Mapped("libcopy.so")) << "the last owner went without unloading the library";
}

// The loader maps the sealed copy, not the file: cutting the file afterwards, which takes the pages
// of a file's own mapping away, leaves the loaded code whole. In a child process, since a mapping of
// the file itself would end it with SIGBUS.
TEST(SharedLibraryTest, LoadedCodeStaysWholeWhenItsFileIsCutAfterwards) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder;
    const std::string path = CopyOfSample(folder);
    const auto loadCutAndCall = [&path] {
        SharedLibrary library(path);
        const auto answer = reinterpret_cast<int (*)()>(library.Symbol("ChenglanSampleAnswer"));
        if (answer == nullptr || ::truncate(path.c_str(), 0) != 0) {
            std::_Exit(1);
        }
        std::fprintf(stderr, "answer %d\n", answer());
        std::_Exit(0);
    };
    EXPECT_EXIT(loadCutAndCall(), testing::ExitedWithCode(0), "answer 42");
}

struct OpenCase {
    const char* name;
    std::function<std::string(const ScratchFolder&)> setup;
    LibraryFault fault;
    std::string errorPart;  // a part of the error text
    bool needsRoot = false;
};

// Only a whole shared object for this machine in a regular file of the user's that no one else may
// change, in a folder that only its owner may write to, given by its absolute path, is loaded; a
// bare name or relative path is refused even where the loader's own search would find a library by
// it (the C library, here).
TEST(SharedLibraryTest, LoadsOnlyAWholeLibraryThatOnlyItsOwnerMayChange) {
    const OpenCase cases[] = {
        {"copy with owner's rights only", [](const ScratchFolder& f) { return CopyOfSample(f); }, LibraryFault::None, ""},
        {"bare name", [](const ScratchFolder&) { return std::string("libc.so.6"); }, LibraryFault::UnfitFile,
         "not an absolute path"},
        {"relative path",
         [](const ScratchFolder& f) {
             CopyOfSample(f);
             std::filesystem::current_path(f.Path());
             return std::string("./libcopy.so");
         },
         LibraryFault::UnfitFile, "not an absolute path"},
        {"empty path", [](const ScratchFolder&) { return std::string(); }, LibraryFault::UnfitFile,
         "not an absolute path"},
        {"zero byte inside", [](const ScratchFolder&) { return Sample + std::string(1, '\0') + "x"; },
         LibraryFault::UnfitFile, "not an absolute path"},
        {"missing file", [](const ScratchFolder& f) { return f / "missing.so"; }, LibraryFault::Missing,
         "missing.so: no such file"},
        {"missing folder", [](const ScratchFolder& f) { return f / "missing/libcopy.so"; }, LibraryFault::Missing,
         "its folder is missing"},
        {"empty file",
         [](const ScratchFolder& f) {
             PutFile(f / "empty.so", "");
             return f / "empty.so";
         },
         LibraryFault::UnfitFile, "empty.so: empty"},
        {"not ELF",
         [](const ScratchFolder& f) {
             PutFile(f / "text.so", std::string(4096, 'x'));
             return f / "text.so";
         },
         LibraryFault::UnfitFile, "not an ELF file"},
        {"folder",
         [](const ScratchFolder& f) {
             ::mkdir((f / "folder.so").c_str(), 0700);
             return f / "folder.so";
         },
         LibraryFault::UnfitFile, "a folder"},
        {"symbolic link to a good copy in the same folder",
         [](const ScratchFolder& f) {
             CopyOfSample(f);
             ::symlink("libcopy.so", (f / "link.so").c_str());
             return f / "link.so";
         },
         LibraryFault::UnfitFile, "a symbolic link"},
        {"writable by the group", [](const ScratchFolder& f) { return CopyOfSample(f, 0775); }, LibraryFault::UnfitFile,
         "writable by others than its owner"},
        {"writable by anyone", [](const ScratchFolder& f) { return CopyOfSample(f, 0757); }, LibraryFault::UnfitFile,
         "writable by others than its owner"},
        {"in a folder its group may write to",
         [](const ScratchFolder& f) {
             ::chmod(f.Path().c_str(), 0770);
             return CopyOfSample(f);
         },
         LibraryFault::UnsafeFolder, "its folder may be written by others than its owner (mode 0770)"},
        {"for another machine",
         [](const ScratchFolder& f) {
             return ChangedSample(f, [](ElfW(Ehdr)& h, ElfW(Phdr)&) {
                 h.e_machine = h.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
             });
         },
         LibraryFault::UnfitFile, "not built for this machine: its machine differs"},
        {"an executable, no shared object",
         [](const ScratchFolder& f) { return ChangedSample(f, [](ElfW(Ehdr)& h, ElfW(Phdr)&) { h.e_type = ET_EXEC; }); },
         LibraryFault::UnfitFile, "not a shared object"},
        {"a loadable segment whose end wraps around",
         [](const ScratchFolder& f) {
             return ChangedSample(f, [](ElfW(Ehdr)&, ElfW(Phdr)& p) { p.p_offset = UINT64_MAX - p.p_filesz + 2; });
         },
         LibraryFault::UnfitFile, "cut short: a loadable segment ends beyond"},
        {"a loadable segment with more bytes in the file than in memory",
         [](const ScratchFolder& f) {
             return ChangedSample(f, [](ElfW(Ehdr)&, ElfW(Phdr)& p) { p.p_filesz = p.p_memsz + 1; });
         },
         LibraryFault::UnfitFile, "more bytes in the file than in memory"},
        {"owned by another user",
         [](const ScratchFolder& f) {
             const std::string path = CopyOfSample(f);
             ::chown(path.c_str(), 65534, 65534);
             return path;
         },
         LibraryFault::UnfitFile, "owned by another user", true},
        {"in a folder of another user's",
         [](const ScratchFolder& f) {
             const std::string path = CopyOfSample(f);
             ::chown(f.Path().c_str(), 65534, 65534);
             return path;
         },
         LibraryFault::UnsafeFolder, "its folder belongs to another user", true},
    };
    const std::filesystem::path oldFolder = std::filesystem::current_path();
    for (const OpenCase& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "passed over without root: " << c.name << "\n";
            continue;
        }
        ScratchFolder folder;
        const std::string path = c.setup(folder);
        SharedLibrary library(path);
        std::filesystem::current_path(oldFolder);
        const bool loads = c.fault == LibraryFault::None;
        EXPECT_EQ(library.IsLoaded(), loads) << c.name << ": " << library.Error();
        EXPECT_EQ(library.Fault(), c.fault) << c.name << ": " << library.Error();
        EXPECT_EQ(library.Error().empty(), loads) << c.name << ": " << library.Error();
        EXPECT_NE(library.Error().find(c.errorPart), std::string::npos) << c.name << ": " << library.Error();
        if (loads) {
            EXPECT_NE(library.Symbol("ChenglanSampleAnswer"), nullptr) << c.name << ": " << library.Error();
        }
        EXPECT_FALSE(Mapped(std::filesystem::path(path).filename().string()) && !loads) << c.name;
    }
}

}  // namespace
