/*
 * Maps each slot from 1 to 60 to a file name under /chenglan/skins/ in the built-in resources;
 * BuiltInSkinFile checks the range, then loads the named resource.
 */
#include "skins/skin_table.h"

#include <string>

#include "platform/resources.h"

const std::array<std::string_view, SkinSlotCount> SkinTable{
    // 1 to 5
    "sky-blue.lsk", "ink-wash.lsk", "classic-blue.lsk", "cool-black.lsk", "sakura-pink.lsk",
    // 6 to 10
    "emerald.lsk", "amber.lsk", "lavender.lsk", "coral.lsk", "azure.lsk",
    // 11 to 15
    "pine.lsk", "slate.lsk", "plum.lsk", "lemon.lsk", "ocean.lsk",
    // 16 to 20
    "mint.lsk", "rose.lsk", "walnut.lsk", "peacock.lsk", "lilac.lsk",
    // 21 to 25
    "dune.lsk", "cherry.lsk", "olive.lsk", "steel.lsk", "peach.lsk",
    // 26 to 30
    "indigo.lsk", "bamboo.lsk", "crimson.lsk", "glacier.lsk", "coffee.lsk",
    // 31 to 35
    "gilded.lsk", "violet.lsk", "forest.lsk", "night-sky.lsk", "ink-wash.lsk",
    // 36 to 40
    "tangerine.lsk", "moss.lsk", "magenta.lsk", "cloud.lsk", "cloud.lsk",
    // 41 to 45
    "bronze.lsk", "cyan.lsk", "wine.lsk", "meadow.lsk", "navy.lsk",
    // 46 to 50
    "apricot.lsk", "charcoal.lsk", "walnut.lsk", "orchid.lsk", "lake.lsk",
    // 51 to 55
    "maple.lsk", "tea.lsk", "twilight.lsk", "ivory.lsk", "storm.lsk",
    // 56 to 60
    "ruby.lsk", "sapphire.lsk", "topaz.lsk", "obsidian.lsk", "pearl.lsk",
};

std::string_view BuiltInSkinFile(int slot) {
    // Checked before indexing, because a slot of 0 or 61 would read outside the table.
    if (slot < 1 || slot > SkinSlotCount) {
        return {};
    }
    // Slots count from 1, so slot 4 reads index 3, "cool-black.lsk", and loads
    // "/chenglan/skins/cool-black.lsk".
    return BuiltInResource("/chenglan/skins/" + std::string(SkinTable[static_cast<std::size_t>(slot - 1)]));
}
