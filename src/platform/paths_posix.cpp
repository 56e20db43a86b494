#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

std::string ProgramDirectory() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return ".";
    }
    return self.parent_path().string();
}

namespace {

// A folder that only this user can enter: created 0700, and refused when it already exists as a
// link, belongs to someone else or is open to others.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace

std::string TemporaryFilesFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && IsPrivateFolder(runtime)) {
        return std::string(runtime) + "/";
    }
    std::error_code error;
    std::string folder = (std::filesystem::temp_directory_path(error) / ("chenglan-" + std::to_string(getuid()))).string();
    if (error) {
        folder = "/tmp/chenglan-" + std::to_string(getuid());
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return IsPrivateFolder(folder) ? folder + "/" : std::string{};
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    // One read into a buffer of the file's size, with room for the terminating zero that the
    // playlist conversion appends: a playlist of several megabytes is read on every load. What a
    // file that grows meanwhile adds is read on after it.
    std::string bytes;
    if (file.seekg(0, std::ios::end); file) {
        const std::streamoff size = file.tellg();
        file.seekg(0, std::ios::beg);
        if (size > 0) {
            bytes.reserve(static_cast<std::size_t>(size) + 1);
            bytes.resize(static_cast<std::size_t>(size));
            file.read(bytes.data(), size);
            bytes.resize(static_cast<std::size_t>(file.gcount()));
        }
    }
    file.clear();
    bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return {};
    }
    return bytes;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
