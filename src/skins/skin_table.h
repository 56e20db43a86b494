#pragma once
// The 60 skin slots over the 57 built-in skin files.

#include <array>
#include <string_view>

inline constexpr int SkinSlotCount = 60;

// The built-in skin file of each slot, slot 1 first, by its name under /chenglan/skins/ in the
// program's resources. Slot 35 names slot 2's file, slot 40 slot 39's and slot 48 slot 18's; every
// other slot names a file of its own, and every built-in skin file has a slot.
extern const std::array<std::string_view, SkinSlotCount> SkinTable;

// The bytes of the built-in skin file of the slot (1 to 60); empty for a slot outside that range.
std::string_view BuiltInSkinFile(int slot);
