// The slot table over the built-in skin files, as compiled into the program.

#include "skins/skin_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "support/skin_colours.h"

namespace {

// The shared map gives, for each of the three slots whose file repeats another, the lower slot
// that first holds that file; every other slot must bring bytes not seen before.
TEST(SkinTableTest, SixtySlotsOverFiftySevenFilesWithThreeSharedSlots) {
    const std::map<int, int> shared{{35, 2}, {40, 39}, {48, 18}};
    std::map<std::string, int> firstSlotOf;
    for (int slot = 1; slot <= SkinSlotCount; ++slot) {
        const std::string bytes(BuiltInSkinFile(slot));
        ASSERT_GT(bytes.size(), 4u) << "slot " << slot << " has no compiled-in file";
        EXPECT_EQ(bytes.substr(0, 4), ".LSK") << "slot " << slot;
        // emplace keeps the slot already stored for repeated bytes, so first names the lowest slot
        // with this file and isNew is false for a repeat.
        const auto [first, isNew] = firstSlotOf.emplace(bytes, slot);
        if (shared.contains(slot)) {
            EXPECT_EQ(first->second, shared.at(slot)) << "slot " << slot << " shares another slot's file";
        } else {
            EXPECT_TRUE(isNew) << "slot " << slot << " repeats the file of slot " << first->second;
        }
    }
    EXPECT_EQ(firstSlotOf.size(), 57u);
    // The table's names, gathered into a set, must also come to 57.
    EXPECT_EQ(std::set<std::string_view>(SkinTable.begin(), SkinTable.end()).size(), 57u);
    // Their sizes tell the built-in files apart: no two have the same.
    std::map<std::size_t, int> slotOfSize;
    for (const auto& [bytes, slot] : firstSlotOf) {
        const auto [other, isNew] = slotOfSize.emplace(bytes.size(), slot);
        EXPECT_TRUE(isNew) << "slots " << other->second << " and " << slot << " have files of " << bytes.size()
                           << " bytes";
    }
}

TEST(SkinTableTest, EverySkinHasAColourSchemeOfItsOwn) {
    std::set<std::int64_t> windowColours;
    for (int slot = 1; slot <= SkinSlotCount; ++slot) {
        // Every slot's file must name a window colour, and the 57 distinct files must give 57
        // distinct colours.
        const std::int64_t colour = skin_colours::RuleColour(BuiltInSkinFile(slot), skin_colours::WindowRule);
        ASSERT_GE(colour, 0) << "slot " << slot << " colours no window";
        windowColours.insert(colour);
    }
    EXPECT_EQ(windowColours.size(), 57u);
}

TEST(SkinTableTest, TheTwoSkinsTheProgramUsesAreClassicBlueAndTheLargestCoolBlack) {
    // SkinTable counts from zero, so entries 2 and 3 are the files of slots 3 and 4 read below.
    EXPECT_EQ(SkinTable[2], "classic-blue.lsk");
    EXPECT_EQ(SkinTable[3], "cool-black.lsk");
    const std::size_t coolBlack = BuiltInSkinFile(4).size();
    for (int slot = 1; slot <= SkinSlotCount; ++slot) {
        if (slot != 4) {
            EXPECT_LT(BuiltInSkinFile(slot).size(), coolBlack) << "slot " << slot;
        }
    }
    // Classic blue is blue: its windows' blue channel leads; cool black's windows are near black.
    const std::int64_t blue = skin_colours::RuleColour(BuiltInSkinFile(3), skin_colours::WindowRule);
    // Colours are 0x00BBGGRR, so bits 16 to 23 hold blue and the low byte red; blue must exceed
    // red.
    EXPECT_GT((blue >> 16) & 0xFF, blue & 0xFF);
    const std::int64_t black = skin_colours::RuleColour(BuiltInSkinFile(4), skin_colours::WindowRule);
    for (int shift : {0, 8, 16}) {
        // Red, green and blue of cool black's window must each stay below 0x40.
        EXPECT_LT((black >> shift) & 0xFF, 0x40) << shift;
    }
}

TEST(SkinTableTest, NumbersOutsideTheTableNameNoFile) {
    // Slots start at 1; zero, negatives and numbers above the table, as 61 and 1000 are here, must
    // give empty bytes.
    for (int slot : {0, -1, 61, 1000}) {
        EXPECT_TRUE(BuiltInSkinFile(slot).empty()) << slot;
    }
}

}  // namespace
