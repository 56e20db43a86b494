#include "skins/skin_switching.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/program.h"
#include "platform/toolkit.h"
#include "skins/skin_library_binding.h"
#include "skins/skin_table.h"

namespace {

// The message box flags: an information icon and a single OK button.
constexpr int InformationBox = 64;

constexpr int CoolBlackSkin = 4;
constexpr int ClassicBlueSkin = 3;

[[noreturn]] void EndForNumberOutOfRange(const char* message) {
    ShowMessageBox(message, InformationBox);
    DetachSkin();
    ExitProgram(0);
}

}  // namespace

std::string TempSkinFile() {
    const std::string folder = UserTemporaryFolder();
    return folder.empty() ? std::string() : folder + "1.lsk";
}

void ApplySkin(int skinNumber) {
    if (skinNumber > SkinSlotCount) {
        EndForNumberOutOfRange("请输入小于60的数字,否则调用不到皮肤哦~~");
    }
    if (skinNumber < 1) {
        EndForNumberOutOfRange("请输入大于1的数字,否则调用不到皮肤哦~~");
    }
    const std::string skinFile = TempSkinFile();
    if (skinFile.empty()) {
        return;
    }
    // A new file renamed over the old one: a link or file planted at the path is replaced, never
    // followed or written through. A failed write is not reported; the library then meets the file
    // an earlier skin left, in a folder no one else can write to.
    WriteWholeFile(skinFile, BuiltInSkinFile(skinNumber));
    CallSkinAttachEx(skinFile, "");
}

void DetachSkin() {
    CallSkinDetach();
}

void OnLoginWindowCreated() {
    ApplySkin(CoolBlackSkin);
}

void OnSkinCoolBlackChosen() {
    DetachSkin();
    ApplySkin(CoolBlackSkin);
}

void OnSkinClassicBlueChosen() {
    DetachSkin();
    ApplySkin(ClassicBlueSkin);
}
