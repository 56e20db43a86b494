#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Why a library file may not be loaded; the empty text when it may. A file that someone else can
// change could have been given other code than the one meant to run in this process.
std::string RefusalOf(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
        return "not an absolute path: \"" + path + "\"";
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};  // dlopen names what is missing in its own words.
    }
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return path + ": owned by another user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return path + ": writable by others than its owner";
    }
    return {};
}

// The text of the last failure of the dynamic loader on this thread.
std::string LoaderError(const std::string& fallback) {
    const char* text = ::dlerror();
    return text != nullptr ? std::string(text) : fallback;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& absolutePath) {
    m_error = RefusalOf(absolutePath);
    if (!m_error.empty()) return;
    m_handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        m_error = LoaderError(absolutePath + ": cannot be loaded");
    }
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (m_handle != nullptr) ::dlclose(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (m_handle != nullptr) ::dlclose(m_handle);
}

void* SharedLibrary::Symbol(const std::string& name) {
    if (m_handle == nullptr) {
        m_error = "no library loaded";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, name.c_str());
    if (address == nullptr) {
        m_error = LoaderError("symbol \"" + name + "\" has no address");
        return nullptr;
    }
    m_error.clear();
    return address;
}
