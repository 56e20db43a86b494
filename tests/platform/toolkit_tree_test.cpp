// Trees and progress bars written from another thread, as the playlist loader writes them.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <thread>
#include <vector>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "test_layouts.h"

namespace {

using namespace test_layouts;
using namespace window_probe;
using toolkit_testing::ShownChild;
using toolkit_testing::ShownChildCount;
using toolkit_testing::ShownItemText;

class ToolkitTreeTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterTestLayouts();
        LoadWindow(TestWindowRef, WindowMode::Ordinary);
        ASSERT_TRUE(WaitUntilShown(Tree));
    }
    void TearDown() override { CloseAll(); }
};

struct Added {
    TreeItem item;
    TreeItem parent;
    std::string text;
    std::int64_t value;
};

TEST_F(ToolkitTreeTest, ItemsFromAnotherThreadAppearInOrderWithValuesAndParents) {
    constexpr int Categories = 5;
    constexpr int Entries = 40;
    std::vector<Added> added;
    std::thread loader([&added] {
        for (int c = 1; c <= Categories; ++c) {
            const std::string categoryText = "分类" + std::to_string(c);
            const TreeItem category = AddTreeItem(Tree, 0, categoryText, c);
            added.push_back({category, 0, categoryText, c});
            for (int e = 1; e <= Entries; ++e) {
                // The category is usable as a parent at once, long before the UI thread shows it.
                const std::string entryText = "条目" + std::to_string(c) + "-" + std::to_string(e);
                const TreeItem entry = AddTreeItem(Tree, category, entryText, e);
                added.push_back({entry, category, entryText, e});
                WriteProperty(Bar, NumberProperty::Maximum, Entries);
                WriteProperty(Bar, NumberProperty::Position, e);
            }
        }
    });
    loader.join();
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());

    ASSERT_EQ(ShownChildCount(Tree, 0), Categories);
    std::size_t next = 0;
    for (int c = 0; c < Categories; ++c) {
        const Added& category = added[next++];
        ASSERT_NE(category.item, 0u);
        EXPECT_EQ(ShownChild(Tree, 0, c), category.item);
        EXPECT_EQ(ShownItemText(Tree, category.item), category.text);
        ASSERT_EQ(ShownChildCount(Tree, category.item), Entries) << category.text;
        for (int e = 0; e < Entries; ++e) {
            const Added& entry = added[next++];
            EXPECT_EQ(ShownChild(Tree, category.item, e), entry.item) << entry.text;
            EXPECT_EQ(ShownItemText(Tree, entry.item), entry.text);
            EXPECT_EQ(GetParentItem(Tree, entry.item), category.item) << entry.text;
            EXPECT_EQ(GetItemValue(Tree, entry.item), entry.value) << entry.text;
            EXPECT_EQ(GetItemText(Tree, entry.item), entry.text);
        }
        EXPECT_EQ(GetParentItem(Tree, category.item), 0u);
    }
    EXPECT_EQ(ReadProperty(Bar, NumberProperty::Maximum), Entries);
    EXPECT_EQ(ReadProperty(Bar, NumberProperty::Position), Entries);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(toolkit_testing::UnitWidget(Bar))), 1.0);
}

TEST_F(ToolkitTreeTest, UnknownItemsAndParentsGiveNothing) {
    const TreeItem item = AddTreeItem(Tree, 0, "a", 1);
    EXPECT_EQ(AddTreeItem(Tree, 999999, "orphan", 2), 0u) << "an unknown parent adds no item";
    EXPECT_EQ(GetParentItem(Tree, 999999), 0u);
    EXPECT_EQ(GetItemValue(Tree, 999999), 0);
    EXPECT_EQ(GetItemText(Tree, 999999), "");
    EXPECT_EQ(GetItemValue(Tree, item), 1);
    EXPECT_EQ(AddTreeItem({TestWindowId, 0x12345678}, 0, "no such tree", 1), 0u);
    EXPECT_EQ(AddTreeItem({0x7E0000FF, Tree.unitId}, 0, "no such window", 1), 0u);
}

TEST_F(ToolkitTreeTest, ChangesQueuedForAClosedWindowAreDropped) {
    std::thread loader([] {
        TreeItem parent = 0;
        for (int i = 0; i < 2000; ++i) {
            const TreeItem item = AddTreeItem(Tree, parent, "x", i);
            parent = i % 100 == 0 ? item : parent;
            WriteProperty(Bar, NumberProperty::Position, i);
        }
    });
    loader.join();
    UnloadWindow(TestWindowRef);  // before the UI thread applied anything
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    EXPECT_EQ(ShownChildCount(Tree, 0), 0) << "the old window's items must not reach the new one";
    EXPECT_EQ(ReadProperty(Bar, NumberProperty::Position), 0);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(toolkit_testing::UnitWidget(Bar))), 0.0);
}

}  // namespace
