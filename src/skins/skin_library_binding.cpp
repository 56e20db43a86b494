#include "skins/skin_library_binding.h"

#include <cstdio>
#include <optional>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/resources.h"

namespace {

using SkinAttachExFunction = int (*)(const char* skinFile, const char* password);
using SkinDetachFunction = int (*)();

// The library once bound, with both entry points. It stays loaded until the process ends: the skin
// it attached lives on in the windows' styles.
struct SkinEntryPoints {
    SharedLibrary library;
    SkinAttachExFunction attach = nullptr;
    SkinDetachFunction detach = nullptr;
};

// What the user can do about a library file that cannot serve, after the words that say why. A new
// library is installed only where nothing lies, so the file in the way has to go first.
std::string Remedy(LibraryFault fault) {
    switch (fault) {
        case LibraryFault::UnfitFile:
            return "; delete it, and the next start installs this build's library";
        case LibraryFault::UnsafeFolder:
            return "; make the folder writable by you alone and delete the file, and the next start installs "
                   "this build's library";
        default:
            return {};
    }
}

std::optional<SkinEntryPoints> Bind() {
    const std::string path = SkinLibraryFile();
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "chenglan: skins are not applied: %s\n", why.c_str());
        return std::nullopt;
    };
    if (path.empty()) {
        return refuse("no data folder for the skin library");
    }
    SkinEntryPoints bound{SharedLibrary(path)};
    if (!bound.library.IsLoaded()) {
        return refuse(bound.library.Error() + Remedy(bound.library.Fault()));
    }
    bound.attach = reinterpret_cast<SkinAttachExFunction>(bound.library.Symbol("SkinAttachEx"));
    if (bound.attach == nullptr) {
        return refuse(bound.library.Error() + Remedy(LibraryFault::UnfitFile));
    }
    bound.detach = reinterpret_cast<SkinDetachFunction>(bound.library.Symbol("SkinDetach"));
    if (bound.detach == nullptr) {
        return refuse(bound.library.Error() + Remedy(LibraryFault::UnfitFile));
    }
    return bound;
}

// The entry points, bound at the first call; nothing, for the rest of the run, when binding failed.
const std::optional<SkinEntryPoints>& EntryPoints() {
    static const std::optional<SkinEntryPoints> entryPoints = Bind();
    return entryPoints;
}

}  // namespace

std::string SkinLibraryFile() {
    const std::string folder = UserDataFolder();
    return folder.empty() ? std::string() : folder + "lumdra.dll";
}

std::string_view SkinLibraryImage() {
    return BuiltInResource("/chenglan/skinlib/lumdra.dll");
}

int InstallSkinLibrary() {
    const std::string path = SkinLibraryFile();
    const std::string_view image = SkinLibraryImage();
    if (!path.empty() && !image.empty() && !FileExists(path)) {
        // Only its owner may change a file whose code the program loads.
        WriteWholeFile(path, image, WriteAccess::OwnerOnly);
    }
    return 0;
}

void CallSkinAttachEx(const std::string& skinFile, const std::string& password) {
    if (const auto& entryPoints = EntryPoints()) {
        entryPoints->attach(skinFile.c_str(), password.c_str());
    }
}

void CallSkinDetach() {
    if (const auto& entryPoints = EntryPoints()) {
        entryPoints->detach();
    }
}
