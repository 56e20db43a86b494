/*
 * Tests FileExists, ReadWholeFile and WriteWholeFile against the kinds of thing a path can name:
 * files, folders, links, FIFOs, sockets and devices. Each case gets a fresh ScratchFolder and a
 * Setup function that places something and returns the path. The test then compares the call's
 * result and the folder's entries with what the case expects. Reads are also checked for leaked
 * descriptors. Writes are checked for replacing links instead of their targets, for the mode that
 * follows from umask and WriteAccess, and for leaving the old file when a write fails.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"

namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

// Truncates any earlier content. The ASSERT inside this helper only returns from the helper, so
// the calling test carries on after a failed write.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    ASSERT_TRUE(file.good()) << path;
}

// Binary mode keeps zero bytes and line ends as they are; a missing file reads as an empty string.
std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Binds a Unix socket at the path; the socket file stays after the descriptor is closed.
void PutSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating zero, so a scratch path that is too long
    // stops the case here.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Something put at a path of the scratch folder (or a path elsewhere), for the case to look at.
using Setup = std::function<std::string(const ScratchFolder&)>;

// Names a path inside the scratch folder and creates nothing there.
std::string Missing(const ScratchFolder& folder) {
    return folder / "missing";
}
std::string EmptyFile(const ScratchFolder& folder) {
    PutFile(folder / "empty", "");
    return folder / "empty";
}
std::string Folder(const ScratchFolder& folder) {
    ::mkdir((folder / "folder").c_str(), 0700);
    return folder / "folder";
}
std::string Fifo(const ScratchFolder& folder) {
    EXPECT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    return folder / "fifo";
}
std::string Socket(const ScratchFolder& folder) {
    PutSocket(folder / "socket");
    return folder / "socket";
}
// The link's target "nowhere" is never made, so the link dangles from the start.
std::string DanglingLink(const ScratchFolder& folder) {
    ::symlink((folder / "nowhere").c_str(), (folder / "link").c_str());
    return folder / "link";
}
std::string LinkToFile(const ScratchFolder& folder) {
    PutFile(folder / "file", "through the link");
    ::symlink("file", (folder / "link").c_str());
    return folder / "link";
}

struct ExistsCase {
    const char* name;
    Setup setup;
    bool exists;
};

// A dangling link counts as existing, so FileExists looks at the path's own entry and does not
// follow a final link.
TEST(FileExistsTest, AnythingAtThePathCounts) {
    const ExistsCase cases[] = {
        {"missing", Missing, false},
        {"under a missing folder", [](const ScratchFolder& f) { return f / "missing/file"; }, false},
        {"empty path", [](const ScratchFolder&) { return ""s; }, false},
        {"empty file", EmptyFile, true},
        {"folder", Folder, true},
        {"FIFO", Fifo, true},
        {"socket", Socket, true},
        {"dangling symbolic link", DanglingLink, true},
        {"link to a file", LinkToFile, true},
        {"device", [](const ScratchFolder&) { return "/dev/null"s; }, true},
    };
    for (const ExistsCase& c : cases) {
        // A fresh folder per case, so names such as "link" and "file" from one case never meet the
        // next.
        ScratchFolder folder;
        EXPECT_EQ(FileExists(c.setup(folder)), c.exists) << c.name;
    }
}

// open returns the lowest free descriptor, so this number moves if any descriptor is left open.
// Closing it at once leaves the descriptor table as it was.
int LowestFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

struct ReadCase {
    const char* name;
    Setup setup;
    std::string bytes;
};

// Every path that is no regular file reads as no bytes, at once: a FIFO without a writer would keep
// a plain open waiting, and a device such as /dev/zero would never end.
TEST(ReadWholeFileTest, RegularFilesWholeEverythingElseNothing) {
    // The zero in the middle means any handling as a C string would stop after "a".
    const std::string binary = "a\0b\xFF\r\n"s;
    // Set by the FIFO case that opens a writer, and closed by the loop once that case is checked.
    int writer = -1;
    std::string large;
    // Appends "0,1,2,…" until the text reaches at least 100000 bytes.
    for (int i = 0; large.size() < 100'000; ++i) large += std::to_string(i) + ",";
    const ReadCase cases[] = {
        {"bytes with a zero among them",
         [&](const ScratchFolder& f) {
             PutFile(f / "file", binary);
             return f / "file";
         },
         binary},
        {"more than one read step",
         [&](const ScratchFolder& f) {
             PutFile(f / "file", large);
             return f / "file";
         },
         large},
        {"link to a file", LinkToFile, "through the link"},
        {"empty file", EmptyFile, ""},
        {"missing", Missing, ""},
        {"folder", Folder, ""},
        {"FIFO without a writer", Fifo, ""},
        {"FIFO with bytes waiting",
         [&](const ScratchFolder& f) {
             const std::string path = Fifo(f);
             // Opening a FIFO for reading and writing does not block on Linux, and it keeps the
             // written bytes waiting in the pipe while ReadWholeFile looks at the path.
             writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
             EXPECT_EQ(::write(writer, "waiting", 7), 7);
             return path;
         },
         ""},
        {"socket", Socket, ""},
        {"dangling symbolic link", DanglingLink, ""},
        {"endless device", [](const ScratchFolder&) { return "/dev/zero"s; }, ""},
    };
    for (const ReadCase& c : cases) {
        ScratchFolder folder;
        const std::string path = c.setup(folder);
        // Measured after setup, so the FIFO writer's descriptor is already counted and only a
        // descriptor left by ReadWholeFile would show.
        const int freeBefore = LowestFreeDescriptor();
        EXPECT_EQ(ReadWholeFile(path), c.bytes) << c.name;
        EXPECT_EQ(LowestFreeDescriptor(), freeBefore) << c.name << ": a descriptor stayed open";
        if (writer >= 0) ::close(std::exchange(writer, -1));
    }
}

// A file that says it is empty yet has content, as the files under /proc do: what lies beyond the
// size it gave is read on.
TEST(ReadWholeFileTest, ReadsOnPastTheSizeTheFileGave) {
    // The size must really be 0, otherwise this case would not test reading past the reported
    // size.
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    const std::string status = ReadWholeFile("/proc/self/status");
    EXPECT_TRUE(status.starts_with("Name:")) << status;
    EXPECT_NE(status.find("\nPid:"), std::string::npos) << status;
}

struct WriteCase {
    const char* name;
    std::function<void(const ScratchFolder&)> setup;
    std::string target;
    bool written;
    // The folder's entries expected after the call; a failed write must add no scratch file to
    // them.
    Names namesAfter;
};

// umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// What lay at the path is replaced as a whole, a link itself and never what it leads to; a failed
// write leaves what was there and no scratch file beside it.
TEST(WriteWholeFileTest, ReplacesWhateverLayAtThePathOrLeavesItAlone) {
    const std::string bytes = "new\0content\xFF"s;
    // A file that a link may lead to; its bytes must survive every case.
    const auto victim = [](const ScratchFolder& f) { PutFile(f / "victim", "victim's own bytes"); };
    const WriteCase cases[] = {
        {"new file", [](const ScratchFolder&) {}, "target", true, {"target"}},
        {"longer file there", [](const ScratchFolder& f) { PutFile(f / "target", std::string(1000, 'x')); },
         "target", true, {"target"}},
        {"link to another file",
         [&](const ScratchFolder& f) {
             victim(f);
             ::symlink((f / "victim").c_str(), (f / "target").c_str());
         },
         "target", true, {"target", "victim"}},
        {"dangling link", [](const ScratchFolder& f) { ::symlink((f / "victim").c_str(), (f / "target").c_str()); },
         "target", true, {"target"}},
        {"link to a folder",
         [](const ScratchFolder& f) {
             Folder(f);
             ::symlink("folder", (f / "target").c_str());
         },
         "target", true, {"folder", "target"}},
        {"FIFO there", [](const ScratchFolder& f) { ::mkfifo((f / "target").c_str(), 0600); }, "target", true,
         {"target"}},
        {"folder there", [](const ScratchFolder& f) { ::mkdir((f / "target").c_str(), 0700); }, "target", false,
         {"target"}},
        {"in a missing folder", [](const ScratchFolder&) {}, "missing/target", false, {}},
        {"no file name", [](const ScratchFolder&) {}, "", false, {}},
    };
    for (const WriteCase& c : cases) {
        ScratchFolder folder;
        c.setup(folder);
        const std::string path = folder / c.target;
        EXPECT_EQ(WriteWholeFile(path, bytes), c.written) << c.name;
        EXPECT_EQ(folder.Names(), c.namesAfter) << c.name;
        if (c.written) {
            struct stat info {};
            // lstat looks at the path itself, so a written link case must now hold a regular file
            // and no link.
            ASSERT_EQ(::lstat(path.c_str(), &info), 0) << c.name;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
            // The ordinary write follows the umask: under umask 022 the file gets 0666 & ~022 =
            // 0644.
            EXPECT_EQ(info.st_mode & 07777, 0666 & ~CurrentUmask()) << c.name;
            EXPECT_EQ(FileText(path), bytes) << c.name;
        }
        if (std::filesystem::exists(folder / "victim")) {
            EXPECT_EQ(FileText(folder / "victim"), "victim's own bytes") << c.name;
        }
        // In the link-to-a-folder case, nothing may be written into the folder the link led to.
        if (std::filesystem::is_directory(folder / "folder")) {
            EXPECT_TRUE(std::filesystem::is_empty(folder / "folder")) << c.name;
        }
    }
}

TEST(WriteWholeFileTest, EmptyBytesMakeAnEmptyFile) {
    ScratchFolder folder;
    PutFile(folder / "target", "old");
    ASSERT_TRUE(WriteWholeFile(folder / "target", ""));
    EXPECT_EQ(FileText(folder / "target"), "");
    EXPECT_EQ(folder.Names(), Names{"target"});
}

// A file kept to its owner loses the group's and others' write rights that a lax umask gives, and
// keeps the rest of what the umask allows; an ordinary file follows the umask.
TEST(WriteWholeFileTest, OwnerOnlyTakesOthersWriteRightsAway) {
    struct UmaskCase {
        const char* name;
        mode_t umask;
        WriteAccess access;
        mode_t mode;
    };
    // OwnerOnly clears group and other write bits on top of the umask: 0000 gives 0666 less 022,
    // which is 0644; 0002 gives 0644 too; 0077 gives 0600. AsUmask under 0000 keeps 0666.
    const UmaskCase cases[] = {
        {"lax umask, ordinary", 0000, WriteAccess::AsUmask, 0666},
        {"lax umask, owner only", 0000, WriteAccess::OwnerOnly, 0644},
        {"group umask, owner only", 0002, WriteAccess::OwnerOnly, 0644},
        {"strict umask, owner only", 0077, WriteAccess::OwnerOnly, 0600},
    };
    for (const UmaskCase& c : cases) {
        ScratchFolder folder;
        // umask is process-wide, so it is put back before any ASSERT can return early and leave
        // later cases under the wrong mask.
        const mode_t old = ::umask(c.umask);
        const bool written = WriteWholeFile(folder / "target", "bytes", c.access);
        ::umask(old);
        ASSERT_TRUE(written) << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat((folder / "target").c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
        EXPECT_EQ(FileText(folder / "target"), "bytes") << c.name;
    }
}

// A write that fails halfway (here: the file size limit) leaves the old content and no scratch file.
TEST(WriteWholeFileTest, FailedWriteLeavesTheOldFile) {
    ScratchFolder folder;
    PutFile(folder / "target", "old content");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE sends SIGXFSZ, which would end the test process. With the signal
    // ignored, the write fails instead.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 4-byte limit is far below the 100 bytes written, so the write fails partway.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteWholeFile(folder / "target", std::string(100, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_EQ(FileText(folder / "target"), "old content");
    EXPECT_EQ(folder.Names(), Names{"target"});
}

}  // namespace
