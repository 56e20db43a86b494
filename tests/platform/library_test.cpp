#include "platform/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include "scratch_folder.h"

namespace {

const std::string Sample = CHENGLAN_SAMPLE_LIBRARY;

// Whether the dynamic loader still holds the library, without loading it.
bool StillLoaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle != nullptr;
}

TEST(SharedLibraryTest, BindsItsSymbolsAndKeepsThemToItself) {
    SharedLibrary library(Sample);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    EXPECT_EQ(library.Error(), "");
    const auto answer = reinterpret_cast<int (*)()>(library.Symbol("ChenglanSampleAnswer"));
    ASSERT_NE(answer, nullptr) << library.Error();
    EXPECT_EQ(answer(), 42);
    const auto* value = static_cast<const int*>(library.Symbol("ChenglanSampleValue"));
    ASSERT_NE(value, nullptr) << library.Error();
    EXPECT_EQ(*value, 7);
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "ChenglanSampleAnswer"), nullptr) << "its symbols were made global";

    EXPECT_EQ(library.Symbol("NoSuchEntryPoint"), nullptr);
    EXPECT_NE(library.Error().find("NoSuchEntryPoint"), std::string::npos) << library.Error();
    EXPECT_NE(library.Symbol("ChenglanSampleAnswer"), nullptr);
    EXPECT_EQ(library.Error(), "") << "a lookup that succeeds clears the last failure";
}

TEST(SharedLibraryTest, UnloadedWhenItsOwnerGoes) {
    {
        SharedLibrary first(Sample);
        ASSERT_TRUE(first.IsLoaded()) << first.Error();
        SharedLibrary second(std::move(first));
        EXPECT_FALSE(first.IsLoaded());
        EXPECT_EQ(first.Symbol("ChenglanSampleAnswer"), nullptr);
        EXPECT_FALSE(first.Error().empty());
        SharedLibrary third;
        third = std::move(second);
        EXPECT_FALSE(second.IsLoaded());
        ASSERT_TRUE(third.IsLoaded());
        EXPECT_TRUE(StillLoaded(Sample));
        third = SharedLibrary();
        EXPECT_FALSE(StillLoaded(Sample)) << "replacing the handle did not unload the library";
        third = SharedLibrary(Sample);
        EXPECT_TRUE(StillLoaded(Sample));
    }
    EXPECT_FALSE(StillLoaded(Sample)) << "the last owner went without unloading the library";
}

void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A copy of the sample library in the scratch folder, with the mode given.
std::string CopyOfSample(const ScratchFolder& folder, mode_t mode) {
    const std::string path = folder / "libcopy.so";
    std::filesystem::copy_file(Sample, path);
    ::chmod(path.c_str(), mode);
    return path;
}

struct OpenCase {
    const char* name;
    std::function<std::string(const ScratchFolder&)> setup;
    bool loads;
    std::string errorPart;  // a part of the error text
    bool needsRoot = false;
};

// Only a library file given by its absolute path is loaded; a bare name or relative path is refused
// even where the loader's own search would find a library by it (the C library, here).
TEST(SharedLibraryTest, OpensOnlyWhatTheAbsolutePathNames) {
    const OpenCase cases[] = {
        {"copy with owner's rights only", [](const ScratchFolder& f) { return CopyOfSample(f, 0755); }, true, ""},
        {"bare name", [](const ScratchFolder&) { return std::string("libc.so.6"); }, false, "not an absolute path"},
        {"relative path",
         [](const ScratchFolder& f) {
             CopyOfSample(f, 0755);
             std::filesystem::current_path(f.Path());
             return std::string("./libcopy.so");
         },
         false, "not an absolute path"},
        {"empty path", [](const ScratchFolder&) { return std::string(); }, false, "not an absolute path"},
        {"zero byte inside", [](const ScratchFolder&) { return Sample + std::string(1, '\0') + "x"; }, false,
         "not an absolute path"},
        {"missing file", [](const ScratchFolder& f) { return f / "missing.so"; }, false, "missing.so"},
        {"empty file",
         [](const ScratchFolder& f) {
             PutFile(f / "empty.so", "");
             return f / "empty.so";
         },
         false, "empty.so"},
        {"not ELF",
         [](const ScratchFolder& f) {
             PutFile(f / "text.so", std::string(4096, 'x'));
             return f / "text.so";
         },
         false, "text.so"},
        {"folder", [](const ScratchFolder& f) { return f.Path(); }, false, ""},
        {"writable by the group", [](const ScratchFolder& f) { return CopyOfSample(f, 0775); }, false,
         "writable by others"},
        {"writable by anyone", [](const ScratchFolder& f) { return CopyOfSample(f, 0757); }, false,
         "writable by others"},
        {"owned by another user",
         [](const ScratchFolder& f) {
             const std::string path = CopyOfSample(f, 0755);
             ::chown(path.c_str(), 65534, 65534);
             return path;
         },
         false, "owned by another user", true},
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
        EXPECT_EQ(library.IsLoaded(), c.loads) << c.name << ": " << library.Error();
        EXPECT_EQ(library.Error().empty(), c.loads) << c.name << ": " << library.Error();
        EXPECT_NE(library.Error().find(c.errorPart), std::string::npos) << c.name << ": " << library.Error();
        if (c.loads) {
            EXPECT_NE(library.Symbol("ChenglanSampleAnswer"), nullptr) << c.name << ": " << library.Error();
        }
    }
}

}  // namespace
