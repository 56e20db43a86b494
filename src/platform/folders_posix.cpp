#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// An absolute path from the environment without its trailing "/" (so "/" gives the empty text);
// nothing when the variable is unset, empty or relative, which the XDG rules say to ignore.
std::optional<std::string> AbsolutePathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    std::string path = value;
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// Whether the path itself, not a link to it, is a folder of this user that no one else may enter
// or list, so that no one else can read, plant or swap the files the program keeps there.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// Makes the folder and whichever of its parents are missing, each with mode 0700; whether the path
// is a folder afterwards.
bool MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ProgramDirectory() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return ".";
    }
    return self.parent_path().string();
}

std::string UserTemporaryFolder() {
    const std::optional<std::string> runtime = AbsolutePathFromEnvironment("XDG_RUNTIME_DIR");
    if (runtime && IsPrivateFolder(*runtime)) {
        return *runtime + "/";
    }
    // Anyone may make a folder of this name in a shared /tmp before the program does, so one found
    // there is taken only when it passes the same tests.
    const std::string folder =
        AbsolutePathFromEnvironment("TMPDIR").value_or("/tmp") + "/chenglan-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // A umask that takes the owner's own rights away would leave a folder the program cannot use.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        return {};
    }
    return IsPrivateFolder(folder) ? folder + "/" : std::string();
}

std::string UserDataFolder() {
    std::optional<std::string> base = AbsolutePathFromEnvironment("XDG_DATA_HOME");
    if (!base) {
        const std::optional<std::string> home = AbsolutePathFromEnvironment("HOME");
        if (!home) return {};
        base = *home + "/.local/share";
    }
    const std::string folder = *base + "/chenglan";
    return MakeFolders(folder) ? folder + "/" : std::string();
}
