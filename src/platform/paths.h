#pragma once
// Files and the program's own places.

#include <string>
#include <string_view>

// The directory of the running program, without a trailing separator.
std::string ProgramDirectory();

// The whole content of a file as bytes; empty when it is missing or cannot be read. Shows nothing.
std::string ReadWholeFile(const std::string& path);

// Writes the bytes as the whole content of the file, replacing it; false when that failed.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
