#pragma once
// Applying a skin by slot number and removing it, and the handlers that switch skins.

#include <string>

// The file every skin is handed to the library through: "1.lsk" in the user's own folder for
// temporary files ($XDG_RUNTIME_DIR, or a private folder under the temporary directory). The empty
// text when no such folder can be had: then no skin is written or attached.
std::string TempSkinFile();

// Writes the built-in skin file of the slot to TempSkinFile and attaches it, without removing a skin
// in force first. A number above 60 or below 1 writes nothing: a message box says which numbers
// reach a skin, then the skin in force is detached and the program ends with exit code 0.
void ApplySkin(int skinNumber);

// Removes the skin in force.
void DetachSkin();

// The login window's created event: applies the cool-black skin (4), the skin of every start.
void OnLoginWindowCreated();
// The "炫酷黑" menu item: detaches the skin in force, then applies skin 4.
void OnSkinCoolBlackChosen();
// The "经典蓝" menu item: detaches the skin in force, then applies skin 3.
void OnSkinClassicBlueChosen();
