#include "platform/paths.h"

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
