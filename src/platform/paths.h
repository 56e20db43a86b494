#pragma once
// Files and the program's own places.

#include <string>
#include <string_view>

// The directory of the running program, without a trailing separator.
std::string ProgramDirectory();

// The user's own folder for temporary files, followed by "/": $XDG_RUNTIME_DIR when it is set,
// else a folder readable by the user alone under the system's temporary directory.
std::string TemporaryFilesFolder();

// The whole content of a file as bytes; empty when it is missing or cannot be read. Shows nothing.
std::string ReadWholeFile(const std::string& path);

// Writes the bytes as the whole content of the file, replacing it; false when that failed.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// Whether a file exists at the path.
bool FileExists(const std::string& path);
