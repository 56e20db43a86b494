#pragma once
// Whole files: whether something lies at a path, reading a file in one piece, replacing one.

#include <string>
#include <string_view>

// Whether anything is present at the path: a file (an empty one too), a folder, a device, or a
// symbolic link, even one whose target is missing. False when the path cannot be looked at.
bool FileExists(const std::string& path) noexcept;

// The whole content of the regular file at the path as bytes, what it grows by while being read
// included. No bytes when it is missing, unreadable, or no regular file (a folder, a FIFO, a device
// or a socket reads as nothing, at once, without waiting on a writer). Shows nothing, never throws.
std::string ReadWholeFile(const std::string& path) noexcept;

// Who besides its owner may change a file that WriteWholeFile makes.
enum class WriteAccess {
    AsUmask,    // mode 0666 less the umask, as for any file the user's programs make
    OwnerOnly,  // the same less the group's and others' write rights, whatever the umask: for a file
                // whose code the program loads later
};

// Makes the bytes the whole content of the file at the path: writes them to a new file beside it,
// then renames that over the path, so whatever lay there (a symbolic link included) is replaced,
// never followed or written through. False on any failure, with no new file left behind and what
// lay at the path untouched. Never throws.
bool WriteWholeFile(const std::string& path, std::string_view bytes,
                    WriteAccess access = WriteAccess::AsUmask) noexcept;
