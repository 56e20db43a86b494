/*
 * Tests UserTemporaryFolder, UserDataFolder and ProgramDirectory. Each case builds folders, links
 * and files in a fresh ScratchFolder. It then points the relevant environment variables there
 * through EnvironmentOverride, with "@" in a case's text standing for the scratch path. The
 * returned path, which ends in a slash, and the modes of the folders made are compared with what
 * the case expects. Cases that need a folder owned by someone else run only as root. The case
 * without TMPDIR runs in RunInChild, under a /tmp mounted for that process alone.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "support/child_process.h"

namespace {

// The user id that the test can give a folder to make it someone else's: only root can.
constexpr uid_t OtherUser = 65534;

// A case's text with every "@" replaced by the scratch folder's path.
std::string At(const ScratchFolder& folder, std::string text) {
    // After each replacement the search resumes past the inserted path, so an "@" within the
    // scratch path itself is never replaced again.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, folder.Path());
        at += folder.Path().size();
    }
    return text;
}
std::optional<std::string> At(const ScratchFolder& folder, const std::optional<std::string>& text) {
    // No text stays no text, which these cases use to mean the variable is absent.
    return text ? std::optional(At(folder, *text)) : std::nullopt;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    // Reads as 0 when lstat fails, so a missing path has mode 0. lstat gives a link's own mode,
    // not its target's.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void MakeFolder(const std::string& path, mode_t mode) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    // mkdir's mode is cut by the umask, so chmod sets it exactly: 01777 under umask 022 would
    // otherwise come out 0755 and lose the sticky bit.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void GiveAway(const std::string& path) {
    // lchown changes a link itself, not its target; giving a path to another user only succeeds as
    // root.
    ASSERT_EQ(::lchown(path.c_str(), OtherUser, OtherUser), 0) << path;
}

// The fallback folder's name for this effective user; with uid 1000 it is "chenglan-1000".
const std::string Own = "chenglan-" + std::to_string(::geteuid());

struct TemporaryCase {
    const char* name;
    std::function<void(const ScratchFolder&)> setup;
    std::optional<std::string> runtime;  // XDG_RUNTIME_DIR, "@" standing for the scratch folder
    std::optional<std::string> tmpdir;   // TMPDIR
    // An empty expected path means the call must refuse and return nothing.
    std::string expected;
    bool needsRoot = false;
    // The umask in force only during the call; the default 022 is the usual one.
    mode_t umask = 022;
};

// The runtime folder when it is private to the user, otherwise a private "chenglan-<uid>" under
// TMPDIR, made when missing and refused when it is no private folder of the user's.
TEST(UserTemporaryFolderTest, PrivateFoldersOnly) {
    // run(mode) builds a setup that makes "run" with exactly that mode.
    const auto run = [](mode_t mode) { return [mode](const ScratchFolder& f) { MakeFolder(f / "run", mode); }; };
    const auto tmp = [](const ScratchFolder& f) { MakeFolder(f / "tmp", 01777); };
    // Makes the sticky tmp folder first, then the planted setup, so plants under "tmp/" have a
    // parent.
    const auto tmpWith = [&](std::function<void(const ScratchFolder&)> plant) {
        return [=](const ScratchFolder& f) {
            tmp(f);
            plant(f);
        };
    };
    const std::string fallback = "@/tmp/" + Own + "/";
    const TemporaryCase cases[] = {
        {"private runtime folder", run(0700), "@/run", "@/tmp", "@/run/"},
        {"runtime folder with a trailing slash", run(0700), "@/run/", "@/tmp", "@/run/"},
        {"runtime folder others may enter", tmpWith(run(0711)), "@/run", "@/tmp", fallback},
        {"runtime folder others may list", tmpWith(run(0740)), "@/run", "@/tmp", fallback},
        {"runtime link to a private folder",
         tmpWith([&](const ScratchFolder& f) {
             run(0700)(f);
             ::symlink("run", (f / "link").c_str());
         }),
         "@/link", "@/tmp", fallback},
        {"runtime path is a file",
         tmpWith([](const ScratchFolder& f) { std::ofstream(f / "run") << "x"; }), "@/run", "@/tmp", fallback},
        {"relative runtime path", tmpWith(run(0700)), "run", "@/tmp", fallback},
        {"missing runtime folder", tmp, "@/run", "@/tmp", fallback},
        {"runtime folder of another user",
         tmpWith([&](const ScratchFolder& f) {
             run(0700)(f);
             GiveAway(f / "run");
         }),
         "@/run", "@/tmp", fallback, true},
        {"no runtime folder: made under TMPDIR", tmp, std::nullopt, "@/tmp", fallback},
        {"TMPDIR with a trailing slash", tmp, std::nullopt, "@/tmp/", fallback},
        {"made under a umask that keeps the owner out", tmp, std::nullopt, "@/tmp", fallback, false, 0277},
        {"private folder there already", tmpWith([](const ScratchFolder& f) { MakeFolder(f / ("tmp/" + Own), 0700); }),
         std::nullopt, "@/tmp", fallback},
        {"folder there that others may enter",
         tmpWith([](const ScratchFolder& f) { MakeFolder(f / ("tmp/" + Own), 0701); }), std::nullopt, "@/tmp", ""},
        {"link there to a private folder",
         tmpWith([](const ScratchFolder& f) {
             MakeFolder(f / "private", 0700);
             ::symlink((f / "private").c_str(), (f / ("tmp/" + Own)).c_str());
         }),
         std::nullopt, "@/tmp", ""},
        {"dangling link there",
         tmpWith([](const ScratchFolder& f) { ::symlink((f / "private").c_str(), (f / ("tmp/" + Own)).c_str()); }),
         std::nullopt, "@/tmp", ""},
        {"file there", tmpWith([](const ScratchFolder& f) { std::ofstream(f / ("tmp/" + Own)) << "x"; }), std::nullopt,
         "@/tmp", ""},
        {"folder there of another user",
         tmpWith([](const ScratchFolder& f) {
             MakeFolder(f / ("tmp/" + Own), 0700);
             GiveAway(f / ("tmp/" + Own));
         }),
         std::nullopt, "@/tmp", "", true},
        {"missing TMPDIR folder", [](const ScratchFolder&) {}, std::nullopt, "@/tmp", ""},
    };
    for (const TemporaryCase& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "passed over without root: " << c.name << "\n";
            continue;
        }
        ScratchFolder folder;
        c.setup(folder);
        EnvironmentOverride runtime("XDG_RUNTIME_DIR", At(folder, c.runtime));
        EnvironmentOverride tmpdir("TMPDIR", At(folder, c.tmpdir));
        // The mode of whatever lies at the fallback path is noted before the call, so a refused
        // case can check that nothing there was changed.
        const std::string planted = folder / ("tmp/" + Own);
        const mode_t plantedMode = ModeOf(planted);
        // The case with umask 0277 still expects 0700, so the call must set the folder's mode
        // itself rather than trust mkdir's.
        const mode_t oldMask = ::umask(c.umask);
        const std::string found = UserTemporaryFolder();
        ::umask(oldMask);
        EXPECT_EQ(found, At(folder, c.expected)) << c.name;
        if (!found.empty()) {
            // Any folder handed back must be exactly 0700, whether it was found or made.
            EXPECT_EQ(ModeOf(found), 0700u) << c.name;
        } else {
            EXPECT_EQ(ModeOf(planted), plantedMode) << c.name << ": what lay there was changed";
        }
    }
}

// Writes the whole text to the file; false when it could not.
bool WriteFile(const char* path, const std::string& text) {
    // There is no O_CREAT, so only existing files are written. A failed open makes close fail too,
    // and a short write counts as not written.
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Mounts an empty /tmp of the calling process's own over the machine's, in mount (and, for a user
// other than root, user) namespaces of its own, so that nothing another program left in /tmp counts
// and nothing made there outlives the process. The call that failed, or nothing.
std::string MountATmpOfItsOwn() {
    // The ids are read before unshare, because a new user namespace shows unmapped ids until its
    // maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Root can already mount; any other user gets that right only inside a new user namespace, so
    // both namespaces are taken together.
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return "unshare";
    }
    // The user keeps their own ids inside the namespace.
    if (uid != 0 && !(WriteFile("/proc/self/setgroups", "deny") &&
                      WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
                      WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))) {
        return "mapping the user's ids";
    }
    // Private first, so that the mount over /tmp does not reach the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
        return "mount";
    }
    return {};
}

// Without TMPDIR the folder lies in /tmp, made private to the user.
TEST(UserTemporaryFolderTest, TmpWithoutTmpdir) {
    // The namespaces and the mount are taken in the child, so this test process keeps the
    // machine's /tmp. The child's only answer is the string it returns.
    const ChildRun run = RunInChild([] {
        const std::string failed = MountATmpOfItsOwn();
        if (!failed.empty()) {
            return "no /tmp of its own: " + failed + " failed";
        }
        EnvironmentOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
        EnvironmentOverride tmpdir("TMPDIR", std::nullopt);
        const std::string folder = UserTemporaryFolder();
        char mode[8];
        // The mode goes in as octal text, so the single result carries path and mode together, as
        // in "/tmp/chenglan-1000/|700".
        std::snprintf(mode, sizeof mode, "%o", ModeOf(folder));
        return folder + "|" + mode;
    });
    // A machine that refuses namespaces skips this test instead of failing it.
    if (run.result.starts_with("no /tmp of its own")) {
        GTEST_SKIP() << "this machine gives a process no namespaces of its own: " << run.result;
    }
    EXPECT_EQ(run.result, "/tmp/" + Own + "/|700");
}

struct DataCase {
    const char* name;
    std::function<void(const ScratchFolder&)> setup;
    std::optional<std::string> dataHome;  // XDG_DATA_HOME, "@" standing for the scratch folder
    std::optional<std::string> home;      // HOME
    std::string expected;
    // Only listed folders have their mode checked, so a folder that existed before, such as the
    // 0755 one in "folder there already", keeps its own mode.
    std::vector<std::string> made;  // folders the call has to make, with mode 0700
};

TEST(UserDataFolderTest, MadeWithItsParentsWhenMissing) {
    const auto home = [](const ScratchFolder& f) { MakeFolder(f / "home", 0755); };
    // A relative XDG_DATA_HOME is passed over in favour of HOME/.local/share, while a relative or
    // missing HOME gives nothing. Through a link, the returned path keeps the link's spelling, but
    // the folder is made in "home".
    const DataCase cases[] = {
        {"data home with missing parents", [](const ScratchFolder&) {}, "@/data/deep", "@/home",
         "@/data/deep/chenglan/", {"@/data", "@/data/deep", "@/data/deep/chenglan"}},
        {"data home with a trailing slash", home, "@/home/", std::nullopt, "@/home/chenglan/", {"@/home/chenglan"}},
        {"folder there already", [](const ScratchFolder& f) { MakeFolder(f / "chenglan", 0755); }, "@", std::nullopt,
         "@/chenglan/", {}},
        {"data home through a link",
         [&](const ScratchFolder& f) {
             home(f);
             ::symlink("home", (f / "link").c_str());
         },
         "@/link", std::nullopt, "@/link/chenglan/", {"@/home/chenglan"}},
        {"relative data home: under HOME", home, "data", "@/home", "@/home/.local/share/chenglan/",
         {"@/home/.local", "@/home/.local/share", "@/home/.local/share/chenglan"}},
        {"no data home: under HOME", home, std::nullopt, "@/home/", "@/home/.local/share/chenglan/",
         {"@/home/.local", "@/home/.local/share", "@/home/.local/share/chenglan"}},
        {"neither", home, std::nullopt, std::nullopt, "", {}},
        {"relative HOME", home, std::nullopt, "home", "", {}},
        {"file in its place", [](const ScratchFolder& f) { std::ofstream(f / "chenglan") << "x"; }, "@", std::nullopt,
         "", {}},
        {"data home under a file", [](const ScratchFolder& f) { std::ofstream(f / "file") << "x"; }, "@/file/data",
         std::nullopt, "", {}},
    };
    for (const DataCase& c : cases) {
        ScratchFolder folder;
        c.setup(folder);
        EnvironmentOverride dataHome("XDG_DATA_HOME", At(folder, c.dataHome));
        EnvironmentOverride homeVariable("HOME", At(folder, c.home));
        EXPECT_EQ(UserDataFolder(), At(folder, c.expected)) << c.name;
        if (!c.expected.empty()) {
            // A returned path must also be a folder that exists now, made or found.
            EXPECT_TRUE(std::filesystem::is_directory(At(folder, c.expected))) << c.name;
        }
        for (const std::string& made : c.made) {
            EXPECT_EQ(ModeOf(At(folder, made)), 0700u) << c.name << ": " << made;
        }
    }
}

TEST(ProgramDirectoryTest, FolderOfThisTestProgram) {
    // Expects the test binary, named platform_tests, to lie in the folder ProgramDirectory
    // returns.
    EXPECT_TRUE(std::filesystem::exists(ProgramDirectory() + "/platform_tests"));
}

}  // namespace
