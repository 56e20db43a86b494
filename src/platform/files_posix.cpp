#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/internal/unique_fd.h"

namespace {

// Reads into the buffer until it is full or the file ends; the number of bytes read, or -1 on a
// read error.
long long ReadInto(int fd, char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd, buffer + filled, size - filled);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(filled);
}

// Makes the pages of a buffer about to be filled present in one call. Left to themselves, they would
// come one page fault at a time as the read first touches them, and page faults are what a buffer
// of megabytes mostly costs. Where the call is not known (kernels before 5.14), nothing changes.
void PopulateForWriting(char* buffer, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + size) & ~(page - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// A name for a scratch file that nobody can guess ahead, so nobody can keep it taken.
std::string ScratchSuffix() {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        static std::atomic<std::uint64_t> counter = 0;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        random = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                 (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ ++counter;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random));
    return text;
}

// The scratch file of one write: removed again unless it was renamed into place.
class ScratchFile {
public:
    ScratchFile() = default;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() {
        m_fd.Reset();
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }

    // Creates a new file beside the target; it never opens one that was there already, so a link
    // planted under the scratch name is never followed.
    bool Create(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        if (name.empty()) return false;
        // Part of the target's name only, so that a long name still leaves room for the suffix.
        const std::string stem = folder + "." + name.substr(0, 64) + ".";
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::string path = stem + ScratchSuffix();
            // Mode 0666 less the umask, as for any file the user's programs make.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                m_fd.Reset(fd);
                m_path = std::move(path);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // Takes the group's and others' write rights away from the new file.
    bool KeepToOwner() {
        struct stat info {};
        return ::fstat(m_fd.Get(), &info) == 0 && ::fchmod(m_fd.Get(), info.st_mode & 0755) == 0;
    }

    // Writes the bytes, makes them reach the disk, closes the file and renames it over the target.
    bool WriteAndRename(std::string_view bytes, const std::string& target) {
        if (!WriteAll(m_fd.Get(), bytes) || ::fsync(m_fd.Get()) != 0 || !m_fd.Close()) return false;
        if (::rename(m_path.c_str(), target.c_str()) != 0) return false;
        m_path.clear();
        return true;
    }

private:
    UniqueFd m_fd;
    std::string m_path;
};

}  // namespace

bool FileExists(const std::string& path) noexcept {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string ReadWholeFile(const std::string& path) noexcept {
    try {
        // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
        UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (!file || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return {};
        }
        const int flags = ::fcntl(file.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return {};
        }
        // One read into a buffer of the file's size, with room for the terminating zero that the
        // playlist conversion appends: a playlist of several megabytes is read on every load.
        std::string bytes;
        const auto size = static_cast<std::size_t>(info.st_size);
        bytes.reserve(size + 1);
        PopulateForWriting(bytes.data(), size + 1);
        bytes.resize(size);
        const long long got = ReadInto(file.Get(), bytes.data(), size);
        if (got < 0) return {};
        bytes.resize(static_cast<std::size_t>(got));
        // What a file that grows meanwhile adds is read on after it.
        char chunk[16384];
        for (;;) {
            const long long more = ReadInto(file.Get(), chunk, sizeof chunk);
            if (more < 0) return {};
            bytes.append(chunk, static_cast<std::size_t>(more));
            if (static_cast<std::size_t>(more) < sizeof chunk) break;
        }
        return bytes;
    } catch (...) {
        // A size beyond what can be held reads as nothing, like any other file that cannot be read.
        return {};
    }
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, WriteAccess access) noexcept {
    try {
        ScratchFile scratch;
        return scratch.Create(path) && (access == WriteAccess::AsUmask || scratch.KeepToOwner()) &&
               scratch.WriteAndRename(bytes, path);
    } catch (...) {
        return false;
    }
}
