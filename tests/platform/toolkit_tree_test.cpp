// Trees and progress bars written from another thread, as the playlist loader writes them.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/pointer_events.h"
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

// A key pressed and released while the widget's window has the keyboard, as GDK hands on the X
// server's key events: to the window, which passes them to its focus widget.
void PressKey(GtkWidget* widget, guint keyval) {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
    // The window gets the keyboard's focus first, as a window manager gives it.
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(window));
    focus->focus_change.send_event = TRUE;
    focus->focus_change.in = TRUE;
    gdk_event_set_device(focus, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(focus);
    gdk_event_free(focus);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        if (count > 0) {
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            event->key.group = static_cast<guint8>(keys[0].group);
        }
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    g_free(keys);
}

// A category opens and closes by a double-click or Enter on its row, as on a Windows tree view, not
// only by its small arrow. The item event comes as before: for every click and every Enter, on a
// category too, whose handler leaves it alone.
TEST_F(ToolkitTreeTest, ADoubleClickOrEnterOnACategoryOpensOrClosesIt) {
    const TreeItem first = AddTreeItem(Tree, 0, "分类一", 1);
    AddTreeItem(Tree, first, "条目一", 1);
    const TreeItem second = AddTreeItem(Tree, first, "条目二", 2);
    const TreeItem other = AddTreeItem(Tree, 0, "分类二", 2);
    AddTreeItem(Tree, other, "条目三", 1);
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    GtkTreeView* view = GTK_TREE_VIEW(toolkit_testing::UnitWidget(Tree));
    gtk_widget_grab_focus(GTK_WIDGET(view));

    enum class Gesture { Click, DoubleClick, Enter };
    struct Step {
        const char* name;
        Gesture gesture;
        const char* row;    // the path of the row the pointer is on, for a click
        TreeItem item;      // the item of the item event the step raises
        bool firstOpen;     // whether each category is open afterwards
        bool otherOpen;
    };
    const Step steps[] = {
        {"a click on a category", Gesture::Click, "0", first, false, false},
        {"Enter on the category", Gesture::Enter, nullptr, first, true, false},
        {"Enter on it again", Gesture::Enter, nullptr, first, false, false},
        {"a double-click on a closed category", Gesture::DoubleClick, "1", other, false, true},
        {"a double-click on an open category", Gesture::DoubleClick, "1", other, false, false},
        {"a double-click on the first category", Gesture::DoubleClick, "0", first, true, false},
        {"a click on an entry", Gesture::Click, "0:1", second, true, false},
        {"Enter on the entry", Gesture::Enter, nullptr, second, true, false},
    };
    GdkWindow* rows = gtk_tree_view_get_bin_window(view);
    for (const Step& step : steps) {
        window_probe::WaitForFrame(TestWindowRef);  // rows laid out where the last step left them
        const int items = counters.items;
        if (step.gesture == Gesture::Enter) {
            PressKey(GTK_WIDGET(view), GDK_KEY_Return);
        } else {
            // On the row's text, away from its arrow.
            GtkTreePath* path = gtk_tree_path_new_from_string(step.row);
            GdkRectangle cell{};
            gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &cell);
            gtk_tree_path_free(path);
            const double x = cell.x + 8;
            const double y = cell.y + cell.height / 2.0;
            pointer_events::SendMotion(rows, x, y);
            pointer_events::SendButton(rows, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY, x, y);
            pointer_events::SendButton(rows, GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY, x, y);
            if (step.gesture == Gesture::DoubleClick) {
                // The second press of a double-click, and the one GDK adds for the pair.
                pointer_events::SendButton(rows, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY, x, y);
                pointer_events::SendButton(rows, GDK_2BUTTON_PRESS, GDK_BUTTON_PRIMARY, x, y);
                pointer_events::SendButton(rows, GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY, x, y);
            }
        }
        // Each click raises the item event, the two of a double-click included, as before.
        const int events = step.gesture == Gesture::DoubleClick ? 2 : 1;
        EXPECT_EQ(counters.items, items + events) << step.name << ": item events";
        EXPECT_EQ(counters.itemAtEvent, step.item) << step.name;
        for (const auto& [path, open] : {std::pair{"0", step.firstOpen}, std::pair{"1", step.otherOpen}}) {
            GtkTreePath* category = gtk_tree_path_new_from_string(path);
            EXPECT_EQ(static_cast<bool>(gtk_tree_view_row_expanded(view, category)), open)
                << step.name << ": category " << path;
            gtk_tree_path_free(category);
        }
    }
}

}  // namespace
