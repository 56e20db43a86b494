#pragma once
// The skin library: the program's built-in copy of it, its installation at start-up and the binding
// of its two entry points.

#include <string>
#include <string_view>

// Where the skin library lives: "lumdra.dll" in the program's data folder of the user
// ($XDG_DATA_HOME/chenglan/, by default ~/.local/share/chenglan/). The empty text when that folder
// cannot be had: then nothing is installed and nothing is bound.
std::string SkinLibraryFile();

// The complete file of the skin library as this build made it, compiled into the program. Empty
// only in a program built without it.
std::string_view SkinLibraryImage();

// Writes SkinLibraryImage to SkinLibraryFile when nothing at all lies there; a file already present,
// an empty one included, is never compared or replaced. Failures are not reported. Returns 0.
int InstallSkinLibrary();

// Calls the library's SkinAttachEx with the skin file and password; the result is not looked at.
// The first call of either entry point binds the library from SkinLibraryFile, never by a bare name
// or a search path, and only when that is a whole library that no one but the user may have put or
// changed there (SharedLibrary). When it cannot be bound, one line on standard error names the file
// and says why and, when a file lies in the way, to delete it so that the next start installs this
// build's library; this and every later call does nothing, and the program runs on without skins.
void CallSkinAttachEx(const std::string& skinFile, const std::string& password);

// Calls the library's SkinDetach, binding it as CallSkinAttachEx does.
void CallSkinDetach();
