#pragma once
// The program's own folder and the user's folders that the program writes into.

#include <string>

// The folder of the running program, without a trailing "/".
std::string ProgramDirectory();

// The user's own folder for temporary files, ending in "/": $XDG_RUNTIME_DIR when that is an
// absolute path to a folder (not a symbolic link) that the user owns and no one else may enter,
// otherwise "chenglan-<uid>" under $TMPDIR or /tmp, made with mode 0700 and held to the same tests.
// The empty text when no such folder can be had; callers then write nothing.
std::string UserTemporaryFolder();

// The program's folder for the user's data, ending in "/": "chenglan" under $XDG_DATA_HOME when that
// is absolute, else under $HOME/.local/share, made with its missing parents (mode 0700) when it is
// missing. The empty text when it cannot be had.
std::string UserDataFolder();
