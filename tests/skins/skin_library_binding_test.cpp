// Installing the skin library from the program's built-in image: only where nothing lies yet.

#include "skins/skin_library_binding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/scratch_folder.h"
#include "skin_test_window.h"

namespace {

using skin_test::FileBytes;
using skin_test::PutFile;

TEST(SkinLibraryImageTest, IsTheLibraryThisBuildMade) {
    const std::string built = FileBytes(CHENGLAN_SKIN_LIBRARY);
    ASSERT_GT(built.size(), 4u);
    EXPECT_EQ(built.substr(0, 4), "\x7F" "ELF");
    EXPECT_TRUE(SkinLibraryImage() == built);
}

struct MissingCase {
    const char* name;
    std::optional<std::string> dataHome;  // relative to the scratch folder; nothing: unset
    std::string expectedPath;             // relative to the scratch folder
};

// With nothing at the library's path, the image is written there, its folder made when missing, and
// only its owner may change it, whatever the umask.
TEST(InstallSkinLibraryTest, WritesTheImageWhereNothingLies) {
    const MissingCase cases[] = {
        {"data folder given", "data", "data/chenglan/lumdra.dll"},
        {"data folder given, its parents missing", "a/b/data", "a/b/data/chenglan/lumdra.dll"},
        {"the default under the home", std::nullopt, ".local/share/chenglan/lumdra.dll"},
    };
    for (const MissingCase& c : cases) {
        ScratchFolder scratch;
        EnvironmentOverride home("HOME", scratch.Path());
        EnvironmentOverride data("XDG_DATA_HOME",
                                 c.dataHome ? std::optional<std::string>(scratch / *c.dataHome) : std::nullopt);
        const std::string path = scratch / c.expectedPath;
        ASSERT_EQ(SkinLibraryFile(), path) << c.name;
        const mode_t oldMask = ::umask(0);
        const int result = InstallSkinLibrary();
        ::umask(oldMask);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_TRUE(FileBytes(path) == SkinLibraryImage()) << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << c.name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
        EXPECT_EQ(info.st_mode & 022, 0u) << c.name;
    }
}

struct PresentCase {
    const char* name;
    std::function<void(const std::string& path)> put;
};

// Whatever lies at the path already, an empty file included, is left exactly as it is.
TEST(InstallSkinLibraryTest, LeavesWhateverLiesThereUntouched) {
    const PresentCase cases[] = {
        {"an empty file", [](const std::string& path) { PutFile(path, ""); }},
        {"another library", [](const std::string& path) { PutFile(path, "\x7F" "ELF an older one"); }},
        {"a link to a missing file", [](const std::string& path) { ::symlink("elsewhere.dll", path.c_str()); }},
        {"a folder", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }},
    };
    for (const PresentCase& c : cases) {
        ScratchFolder scratch;
        EnvironmentOverride data("XDG_DATA_HOME", scratch.Path());
        ASSERT_EQ(::mkdir((scratch / "chenglan").c_str(), 0700), 0);
        const std::string path = scratch / "chenglan/lumdra.dll";
        c.put(path);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0) << c.name;
        const std::string bytes = FileBytes(path);

        EXPECT_EQ(InstallSkinLibrary(), 0) << c.name;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_size, before.st_size) << c.name;
        EXPECT_EQ(FileBytes(path), bytes) << c.name;
        EXPECT_EQ(scratch.Names(), std::vector<std::string>{"chenglan"}) << c.name;
        EXPECT_FALSE(std::filesystem::exists(scratch / "chenglan/elsewhere.dll")) << c.name;
    }
}

// Without a data folder nothing is written, and nothing fails.
TEST(InstallSkinLibraryTest, NoDataFolderWritesNothing) {
    EnvironmentOverride home("HOME", std::nullopt);
    EnvironmentOverride data("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(SkinLibraryFile(), "");
    EXPECT_EQ(InstallSkinLibrary(), 0);
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

}  // namespace
