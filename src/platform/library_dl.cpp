#include "platform/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/internal/elf_image.h"
#include "platform/internal/unique_fd.h"

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U  // Linux 6.3: a memory file whose pages may be mapped for execution
#endif

namespace {

// Far above any library that the program loads; a larger file is not one, and its copy would take
// that much memory.
constexpr off_t MaxLibrarySize = 64 << 20;

struct Refusal {
    LibraryFault fault = LibraryFault::None;
    std::string why;
};

Refusal Refuse(LibraryFault fault, std::string why) {
    return {fault, std::move(why)};
}

std::string SystemError(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

// Whether the owner may be trusted with code that this process runs: this user, or root, who can
// change anything of theirs anyway.
bool TrustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Opens the folder that holds the file, itself and not a symbolic link to one, and checks that no one
// but its owner may put another file in the library's place: whoever may write to the folder may
// rename, replace or hard-link any file there. Its group counts as others, as OpenSSH counts it for
// the folders of its keys: the program makes this folder for its owner alone, and a group may hold
// other users.
Refusal OpenFolder(const std::string& folder, UniqueFd& opened) {
    opened.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
        if (errno == ENOENT) {
            return Refuse(LibraryFault::Missing, "its folder is missing");
        }
        if (errno == ELOOP || errno == ENOTDIR) {
            return Refuse(LibraryFault::UnsafeFolder, "its folder is a symbolic link or no folder");
        }
        return Refuse(LibraryFault::System, SystemError("open of its folder"));
    }
    struct stat info {};
    if (::fstat(opened.Get(), &info) != 0) {
        return Refuse(LibraryFault::System, SystemError("fstat of its folder"));
    }
    if (!TrustedOwner(info.st_uid)) {
        return Refuse(LibraryFault::UnsafeFolder, "its folder belongs to another user");
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Refuse(LibraryFault::UnsafeFolder,
                      "its folder may be written by others than its owner (mode " + ModeText(info.st_mode) + ")");
    }
    return {};
}

// Opens the file by its name in the folder once, without following a symbolic link and without
// waiting (a FIFO would wait for a writer for ever), and checks what was opened.
Refusal OpenFile(int folder, const std::string& name, UniqueFd& opened) {
    opened.Reset(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened) {
        switch (errno) {
            case ENOENT:
                return Refuse(LibraryFault::Missing, "no such file");
            case ELOOP:
                return Refuse(LibraryFault::UnfitFile, "a symbolic link");
            case ENXIO:
            case EWOULDBLOCK:
                return Refuse(LibraryFault::UnfitFile, "not a regular file");
            case EACCES:
            case EPERM:
                return Refuse(LibraryFault::UnfitFile, SystemError("open"));
            default:
                return Refuse(LibraryFault::System, SystemError("open"));
        }
    }
    struct stat info {};
    if (::fstat(opened.Get(), &info) != 0) {
        return Refuse(LibraryFault::System, SystemError("fstat"));
    }
    if (!S_ISREG(info.st_mode)) {
        return Refuse(LibraryFault::UnfitFile, S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file");
    }
    if (!TrustedOwner(info.st_uid)) {
        return Refuse(LibraryFault::UnfitFile, "owned by another user");
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Refuse(LibraryFault::UnfitFile, "writable by others than its owner (mode " + ModeText(info.st_mode) + ")");
    }
    if (info.st_size > MaxLibrarySize) {
        return Refuse(LibraryFault::UnfitFile, "larger than any library the program loads");
    }
    return {};
}

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// Copies the open file into a new memory file and seals that against every change. The file may
// still be cut or rewritten while it is read; whatever was read is what the checks see and what the
// loader maps, and no page of the copy can go missing under the loader.
Refusal SealedCopy(int file, const std::string& name, UniqueFd& copy) {
    copy.Reset(::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC));
    if (!copy && errno == EINVAL) {
        // A kernel before 6.3 knows no MFD_EXEC, and maps every memory file for execution.
        copy.Reset(::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
    }
    if (!copy) {
        return Refuse(LibraryFault::System, SystemError("memfd_create"));
    }
    char chunk[65536];
    off_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Refuse(LibraryFault::UnfitFile, SystemError("read"));
        }
        if (got == 0) {
            break;
        }
        total += got;
        if (total > MaxLibrarySize) {
            return Refuse(LibraryFault::UnfitFile, "larger than any library the program loads");
        }
        if (!WriteAll(copy.Get(), chunk, static_cast<std::size_t>(got))) {
            return Refuse(LibraryFault::System, SystemError("write of the copy"));
        }
    }
    if (::fcntl(copy.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        return Refuse(LibraryFault::System, SystemError("sealing the copy"));
    }
    return {};
}

// Checks the sealed copy's own bytes: those are the ones the loader will map.
Refusal CheckCopy(int copy) {
    struct stat info {};
    if (::fstat(copy, &info) != 0) {
        return Refuse(LibraryFault::System, SystemError("fstat of the copy"));
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        return Refuse(LibraryFault::UnfitFile, ElfImageFault({}));
    }
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, copy, 0);
    if (bytes == MAP_FAILED) {
        return Refuse(LibraryFault::System, SystemError("mmap of the copy"));
    }
    std::string fault = ElfImageFault(std::string_view(static_cast<const char*>(bytes), size));
    ::munmap(bytes, size);
    return fault.empty() ? Refusal{} : Refuse(LibraryFault::UnfitFile, std::move(fault));
}

// The text with every occurrence of one name replaced by another.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Opens the library file at the absolute path once and makes of it the sealed copy that the loader
// may be given.
Refusal CheckedCopy(const std::string& absolutePath, UniqueFd& copy) {
    const std::size_t slash = absolutePath.rfind('/');
    const std::string name = absolutePath.substr(slash + 1);
    UniqueFd folder;
    Refusal refusal = OpenFolder(slash == 0 ? std::string("/") : absolutePath.substr(0, slash), folder);
    UniqueFd file;
    if (refusal.fault == LibraryFault::None) {
        refusal = OpenFile(folder.Get(), name, file);
    }
    if (refusal.fault == LibraryFault::None) {
        refusal = SealedCopy(file.Get(), name, copy);
    }
    if (refusal.fault == LibraryFault::None) {
        refusal = CheckCopy(copy.Get());
    }
    return refusal;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& absolutePath) : m_path(absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/' || absolutePath.back() == '/' ||
        absolutePath.find('\0') != std::string::npos) {
        m_fault = LibraryFault::UnfitFile;
        m_error = "not an absolute path of a file: \"" + absolutePath + "\"";
        return;
    }
    UniqueFd copy;
    const Refusal refusal = CheckedCopy(absolutePath, copy);
    if (refusal.fault != LibraryFault::None) {
        m_fault = refusal.fault;
        m_error = absolutePath + ": " + refusal.why;
        return;
    }
    m_loadedName = "/proc/self/fd/" + std::to_string(copy.Get());
    struct stat reachable {};
    if (::stat(m_loadedName.c_str(), &reachable) != 0) {
        m_fault = LibraryFault::System;
        m_error = absolutePath + ": " + SystemError(("stat of " + m_loadedName).c_str());
        return;
    }
    m_handle = ::dlopen(m_loadedName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* text = ::dlerror();
        m_fault = LibraryFault::UnfitFile;
        m_error = Replaced(text != nullptr ? text : "the dynamic loader refused it", m_loadedName, absolutePath);
        if (m_error.rfind(absolutePath, 0) != 0) {
            m_error = absolutePath + ": " + m_error;
        }
        return;
    }
    m_image = copy.Release();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_image(std::exchange(other.m_image, -1)),
      m_loadedName(std::move(other.m_loadedName)),
      m_path(std::move(other.m_path)),
      m_fault(std::exchange(other.m_fault, LibraryFault::None)),
      m_error(std::move(other.m_error)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_image = std::exchange(other.m_image, -1);
        m_loadedName = std::move(other.m_loadedName);
        m_path = std::move(other.m_path);
        m_fault = std::exchange(other.m_fault, LibraryFault::None);
        m_error = std::move(other.m_error);
    }
    return *this;
}

SharedLibrary::~SharedLibrary() {
    Release();
}

void SharedLibrary::Release() noexcept {
    if (m_handle != nullptr) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
    if (m_image >= 0) {
        ::close(m_image);
        m_image = -1;
    }
}

void* SharedLibrary::Symbol(const std::string& name) {
    if (m_handle == nullptr) {
        m_error = "no library loaded";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, name.c_str());
    if (address == nullptr) {
        const char* text = ::dlerror();
        m_error = text != nullptr ? Replaced(text, m_loadedName, m_path) : m_path + ": symbol \"" + name + "\" has no address";
        return nullptr;
    }
    m_error.clear();
    return address;
}
