// Trees and progress bars written from another thread, as the playlist loader writes them.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <string>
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

// A thread hands its changes over in batches, but reads its own at once: an item it has just added,
// and every progress value it has just written, each value in turn.
TEST_F(ToolkitTreeTest, AThreadReadsItsOwnChangesAtOnce) {
    std::vector<std::string> failures;
    std::thread loader([&failures] {
        const TreeItem category = AddTreeItem(Tree, 0, "分类", 3);
        const TreeItem entry = AddTreeItem(Tree, category, "条目", 9);
        if (GetItemText(Tree, entry) != "条目" || GetItemValue(Tree, entry) != 9 ||
            GetParentItem(Tree, entry) != category) {
            failures.push_back("the entry just added");
        }
        for (std::int64_t value = 0; value <= 300; ++value) {
            WriteProperty(Bar, NumberProperty::Maximum, 1000 - value);
            WriteProperty(Bar, NumberProperty::Position, value);
            if (ReadProperty(Bar, NumberProperty::Maximum) != 1000 - value ||
                ReadProperty(Bar, NumberProperty::Position) != value) {
                failures.push_back("bar value " + std::to_string(value));
            }
        }
    });
    loader.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    EXPECT_EQ(ShownChildCount(Tree, 0), 1);
    EXPECT_EQ(ReadProperty(Bar, NumberProperty::Maximum), 700);
    EXPECT_EQ(ReadProperty(Bar, NumberProperty::Position), 300);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(toolkit_testing::UnitWidget(Bar))), 300.0 / 700.0);
}

// A thread that goes on working (asking whether the window is still open, as a loader does) hands
// over what it has gathered without ending: the UI thread shows it meanwhile.
TEST_F(ToolkitTreeTest, ALongLoadIsShownWhileItRuns) {
    std::atomic<bool> shown = false;
    std::thread loader([&shown] {
        TreeItem category = 0;
        for (int i = 0; !shown && WindowExists(TestWindowRef) && i < 1'000'000; ++i) {
            if (i % 500 == 0) category = AddTreeItem(Tree, 0, "分类", i);
            AddTreeItem(Tree, category, "条目", i);
            WriteProperty(Bar, NumberProperty::Position, i % 500);
            std::this_thread::sleep_for(std::chrono::microseconds(i % 64 == 0 ? 100 : 0));
        }
    });
    EXPECT_TRUE(toolkit_testing::RunUntil([] { return ShownChildCount(Tree, 0) >= 2; }, std::chrono::seconds(20)));
    shown = true;
    loader.join();
}

// The tree's model answers GTK as any tree model does: rows in the order added, each row's path
// leading back to it, parents and siblings, and a row the view can expand to and put its cursor on.
TEST_F(ToolkitTreeTest, TheModelWalksLikeAnyTreeModel) {
    std::vector<TreeItem> added;
    for (int c = 0; c < 3; ++c) {
        const TreeItem category = AddTreeItem(Tree, 0, "分类" + std::to_string(c), c);
        added.push_back(category);
        for (int e = 0; e < c * 2; ++e) added.push_back(AddTreeItem(Tree, category, "条目" + std::to_string(e), e));
    }
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    GtkTreeView* view = GTK_TREE_VIEW(toolkit_testing::UnitWidget(Tree));
    GtkTreeModel* model = gtk_tree_view_get_model(view);

    struct Walk {
        GtkTreeModel* model;
        std::vector<TreeItem> items;
        std::vector<std::string> paths;
        int roundTrips = 0;
    } walk{model, {}, {}, 0};
    gtk_tree_model_foreach(
        model,
        [](GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
            auto* walk = static_cast<Walk*>(data);
            guint item = 0;
            gtk_tree_model_get(model, iter, 1, &item, -1);
            walk->items.push_back(item);
            gchar* text = gtk_tree_path_to_string(path);
            walk->paths.push_back(text);
            g_free(text);
            GtkTreeIter again;
            guint itemAgain = 0;
            if (gtk_tree_model_get_iter(model, &again, path)) gtk_tree_model_get(model, &again, 1, &itemAgain, -1);
            walk->roundTrips += itemAgain == item;
            return FALSE;
        },
        &walk);
    EXPECT_EQ(walk.items, added);
    EXPECT_EQ(walk.paths, (std::vector<std::string>{"0", "1", "1:0", "1:1", "2", "2:0", "2:1", "2:2", "2:3"}));
    EXPECT_EQ(walk.roundTrips, static_cast<int>(added.size()));

    GtkTreeIter last;
    GtkTreeIter parent;
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(model, &last, "2:3"));
    ASSERT_TRUE(gtk_tree_model_iter_parent(model, &parent, &last));
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, &parent), 4);
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 3);
    EXPECT_FALSE(gtk_tree_model_iter_next(model, &last)) << "the last child has no next sibling";
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(model, &last, "2:3"));
    ASSERT_TRUE(gtk_tree_model_iter_previous(model, &last));
    EXPECT_FALSE(gtk_tree_model_iter_has_child(model, &last));
    EXPECT_FALSE(gtk_tree_model_get_iter_from_string(model, &last, "0:0")) << "category 0 has no entries";

    WriteProperty(Tree, NumberProperty::CurrentItem, added.back());
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(view, &cursor, nullptr);
    ASSERT_NE(cursor, nullptr);
    gchar* cursorText = gtk_tree_path_to_string(cursor);
    EXPECT_STREQ(cursorText, "2:3");
    g_free(cursorText);
    gtk_tree_path_free(cursor);
    GtkTreePath* category = gtk_tree_path_new_from_string("2");
    EXPECT_TRUE(gtk_tree_view_row_expanded(view, category));
    gtk_tree_path_free(category);
}

// Rows added under a category the user has opened show at once; rows added under a closed one show
// when it is opened: the view has a row for each, in order.
TEST_F(ToolkitTreeTest, RowsShowUnderOpenAndClosedCategories) {
    const TreeItem open = AddTreeItem(Tree, 0, "打开", 1);
    const TreeItem closed = AddTreeItem(Tree, 0, "关闭", 2);
    AddTreeItem(Tree, open, "已有", 1);
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    GtkTreeView* view = GTK_TREE_VIEW(toolkit_testing::UnitWidget(Tree));
    GtkTreePath* openPath = gtk_tree_path_new_from_string("0");
    ASSERT_TRUE(gtk_tree_view_expand_row(view, openPath, FALSE));
    gtk_tree_path_free(openPath);

    std::thread loader([open, closed] {
        for (int e = 2; e <= 30; ++e) {
            AddTreeItem(Tree, open, "条目" + std::to_string(e), e);
            AddTreeItem(Tree, closed, "条目" + std::to_string(e), e);
        }
    });
    loader.join();
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    GtkTreePath* closedPath = gtk_tree_path_new_from_string("1");
    EXPECT_FALSE(gtk_tree_view_row_expanded(view, closedPath));
    ASSERT_TRUE(gtk_tree_view_expand_row(view, closedPath, FALSE));
    gtk_tree_path_free(closedPath);
    toolkit_testing::RunUntil([] { return false; }, std::chrono::milliseconds(50));  // laid out and drawn

    for (const char* category : {"0", "1"}) {
        const int expected = std::string(category) == "0" ? 30 : 29;
        for (int e = 0; e < expected; ++e) {
            const std::string row = std::string(category) + ":" + std::to_string(e);
            GtkTreePath* path = gtk_tree_path_new_from_string(row.c_str());
            GdkRectangle area{};
            gtk_tree_view_get_background_area(view, path, nullptr, &area);
            gtk_tree_path_free(path);
            EXPECT_GT(area.height, 0) << "row " << row << " has no place in the view";
        }
    }
    EXPECT_EQ(ShownChildCount(Tree, open), 30);
    EXPECT_EQ(ShownChildCount(Tree, closed), 29);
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
