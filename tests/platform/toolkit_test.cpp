// The window toolkit with real GTK widgets: layouts, the message loop, events and properties.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <thread>
#include <utility>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "test_layouts.h"

namespace {

using namespace test_layouts;
using namespace window_probe;
using toolkit_testing::RunUntil;
using toolkit_testing::UnitWidget;

// Fixture shared by every test here: SetUp registers the test layouts before any test calls
// LoadWindow, and TearDown calls CloseAll after each test, including one stopped by a failed
// ASSERT.
class ToolkitTest : public testing::Test {
protected:
    void SetUp() override { RegisterTestLayouts(); }
    void TearDown() override { CloseAll(); }
};

// Loading the test window must create it once and build each unit as a GTK widget of the expected
// type at its stored place, then keep the stored texts, visibility and numbers.
TEST_F(ToolkitTest, TestWindowBuildsEveryKind) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(OkButton));
    EXPECT_EQ(counters.created, 1);

    // One row per unit. The name labels a failure, the type is compared as a GType name string,
    // and the geometry is left, top, width and height, relative to the unit's container. For
    // example, InnerLabel sits at 2, 2 inside the shape box.
    struct KindCase {
        const char* name;
        UnitRef unit;
        const char* type;
        Geometry geometry;
    } cases[] = {
        {"button", OkButton, "GtkButton", {10, 10, 80, 24}},
        {"edit box", NameEdit, "GtkEntry", {10, 40, 160, 24}},
        {"password box", SecretEdit, "GtkEntry", {10, 70, 160, 24}},
        {"read-only box", ReadOnlyEdit, "GtkEntry", {10, 100, 160, 24}},
        {"label", NoteLabel, "GtkLabel", {200, 10, 120, 16}},
        {"transparent label", PressLabel, "GtkLabel", {200, 30, 100, 24}},
        {"group box", Group, "GtkFrame", {200, 60, 180, 200}},
        {"tree", Tree, "GtkTreeView", {8, 20, 164, 120}},
        {"progress bar", Bar, "GtkProgressBar", {8, 150, 164, 14}},
        {"shape box", Shape, "GtkLayout", {10, 130, 100, 60}},
        {"label in a shape box", InnerLabel, "GtkLabel", {2, 2, 96, 56}},
        {"browser view", Browser, "WebKitWebView", {10, 200, 96, 24}},
    };
    // ASSERT_NE ends the test at the first missing widget, so the type check never gets a null
    // widget. Streaming c.name tells which row failed.
    for (const KindCase& c : cases) {
        GtkWidget* widget = UnitWidget(c.unit);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_STREQ(G_OBJECT_TYPE_NAME(widget), c.type) << c.name;
        EXPECT_EQ(GeometryOf(c.unit), c.geometry) << c.name;
    }
    EXPECT_EQ(ReadProperty(Group, TextProperty::Caption), "分组");
    EXPECT_EQ(ReadProperty(ReadOnlyEdit, TextProperty::Content), "只读");
    // The read-only box keeps its stored content, and GTK's editable flag is off as well.
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(UnitWidget(ReadOnlyEdit))));
    // The hidden button's widget exists, but it is not shown.
    EXPECT_FALSE(toolkit_testing::IsUnitVisible(HiddenButton)) << "a unit stored invisible stays hidden";
    EXPECT_TRUE(GTK_IS_MENU(UnitWidget(Menu)));
    // Menu items count as visible even though the popup is not open, down to the nested submenu's
    // items.
    EXPECT_TRUE(gtk_widget_get_visible(UnitWidget(FirstItem))) << "a popup shows every item of its menu";
    EXPECT_TRUE(gtk_widget_get_visible(UnitWidget(NestedItem))) << "and of its submenus";
    // The bar starts at a maximum of 100 and a position of 0, and the shape box starts at shape 1.
    EXPECT_EQ(ReadProperty(Bar, NumberProperty::Maximum), 100);
    EXPECT_EQ(ReadProperty(Bar, NumberProperty::Position), 0);
    EXPECT_EQ(ReadProperty(Shape, NumberProperty::Shape), 1);
}

// RunMessageLoop must keep running while any window is open and return only once the last one is
// unloaded. Two one-shot timers drive this from inside the loop: one at 50 ms and one at 250 ms.
TEST_F(ToolkitTest, MessageLoopRunsWhileAnyWindowIsOpen) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    LoadWindow(OtherWindowRef, WindowMode::Ordinary);
    struct Script {
        bool otherUnloaded = false;
        bool loopRanOn = false;
        bool lastUnloaded = false;
    } script;
    // Both callbacks run inside RunMessageLoop. Each returns G_SOURCE_REMOVE, so each fires once
    // and writes to the Script on this stack frame.
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            UnloadWindow(OtherWindowRef);
            static_cast<Script*>(data)->otherUnloaded = true;
            return G_SOURCE_REMOVE;
        },
        &script);
    g_timeout_add(
        250,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Script*>(data);
            // This is true only if the 50 ms timer already unloaded the other window and the test
            // window is still open, which means the loop outlived the first unload.
            s->loopRanOn = s->otherUnloaded && WindowExists(TestWindowRef);
            UnloadWindow(TestWindowRef);
            s->lastUnloaded = true;
            return G_SOURCE_REMOVE;
        },
        &script);
    // This call blocks until both timers have fired and no window is left.
    RunMessageLoop();
    EXPECT_TRUE(script.otherUnloaded);
    EXPECT_TRUE(script.loopRanOn) << "unloading one of two windows must not end the loop";
    EXPECT_TRUE(script.lastUnloaded) << "the loop returned before the last window was unloaded";
    EXPECT_FALSE(WindowExists(TestWindowRef));
    EXPECT_FALSE(WindowExists(OtherWindowRef));
}

// A second LoadWindow of an open window reuses the same widget without another creation. The
// window manager's close request then unloads it.
TEST_F(ToolkitTest, WindowIsOpenedOnceAndClosedByItsCloseButton) {
    LoadWindow(OtherWindowRef, WindowMode::Ordinary);
    // A window's own unit is addressed by its window id paired with windowUnitId.
    GtkWidget* first = UnitWidget({OtherWindowId, OtherWindowRef.windowUnitId});
    LoadWindow(OtherWindowRef, WindowMode::Ordinary);
    EXPECT_EQ(UnitWidget({OtherWindowId, OtherWindowRef.windowUnitId}), first);
    EXPECT_EQ(counters.otherCreated, 1) << "an open window is brought to the front, not opened again";

    ASSERT_TRUE(WaitUntilShown({OtherWindowId, OtherWindowRef.windowUnitId}));
    gtk_window_close(GTK_WINDOW(first));  // what the window manager's close button does
    // GTK handles the close request later, in the main loop, so RunUntil pumps events until the
    // window is gone.
    EXPECT_TRUE(RunUntil([] { return !WindowExists(OtherWindowRef); }));
    // A lookup by window id with a unit id of 0 also finds nothing after the close.
    EXPECT_FALSE(WindowExists({OtherWindowId, 0}));
    EXPECT_FALSE(WindowExists({0, 0}));
}

// In Dialog mode, LoadWindow runs until the dialog closes. The parent window stays open.
TEST_F(ToolkitTest, DialogReturnsWhenItCloses) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    // The timer has to be set up before LoadWindow, because that call does not return until the
    // dialog closes. The callback fires inside it, checks that the dialog is modal, and clicks its
    // close button.
    g_timeout_add(
        100,
        [](gpointer) -> gboolean {
            EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(UnitWidget({OtherWindowId, OtherWindowRef.windowUnitId}))));
            toolkit_testing::ClickButton(CloseButton);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    // This returns only after the close button has been clicked, at about 100 ms.
    LoadWindow(OtherWindowRef, WindowMode::Dialog);
    EXPECT_EQ(counters.otherCreated, 1);
    EXPECT_FALSE(WindowExists(OtherWindowRef));
    EXPECT_TRUE(WindowExists(TestWindowRef));
}

TEST_F(ToolkitTest, EventsReachTheirHandlers) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(OkButton));

    toolkit_testing::ClickButton(OkButton);
    // ClickButton reaches the handler before returning, so the counter can be checked without
    // running the loop.
    EXPECT_EQ(counters.clicked, 1);

    toolkit_testing::PressLeftButton(PressLabel);
    EXPECT_EQ(counters.pressed, 1);

    toolkit_testing::FollowLink(LinkLabel);
    EXPECT_EQ(counters.links, 1);
    // A caption containing an ampersand reads back unchanged.
    WriteProperty(LinkLabel, TextProperty::Caption, "主页 & 网站");
    EXPECT_EQ(ReadProperty(LinkLabel, TextProperty::Caption), "主页 & 网站");
    toolkit_testing::FollowLink(LinkLabel);
    EXPECT_EQ(counters.links, 2) << "a new caption keeps the link";

    toolkit_testing::ChooseMenuItem(FirstItem);
    toolkit_testing::ChooseMenuItem(NestedItem);
    // The click on SubMenuItem adds nothing, so firstChosen and nestedChosen each stay at 1.
    toolkit_testing::ChooseMenuItem(SubMenuItem);  // opens a submenu: no chosen event of its own
    EXPECT_EQ(counters.firstChosen, 1);
    EXPECT_EQ(counters.nestedChosen, 1);

    // AddTreeItem takes the tree, a parent (0 for top level), the text and a value, and returns
    // the item. Tree changes are queued, so they have to be applied before an item can be
    // activated.
    const TreeItem category = AddTreeItem(Tree, 0, "分类", 1);
    const TreeItem entry = AddTreeItem(Tree, category, "条目", 7);
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    ASSERT_TRUE(toolkit_testing::ActivateTreeItem(Tree, entry));
    EXPECT_EQ(counters.items, 1);
    // itemAtEvent holds the item the handler was given, here the nested entry.
    EXPECT_EQ(counters.itemAtEvent, entry);

    // The stored address "about:blank" is loaded when the window is created.
    EXPECT_TRUE(RunUntil([] { return counters.pages >= 1; }, std::chrono::seconds(20)));
    // The browser's address property reads back the loaded page.
    EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), "about:blank");
}

// A click handler may unload the very window that holds the clicked button. The click still
// returns normally, and the window's units are gone afterwards.
TEST_F(ToolkitTest, HandlerMayUnloadItsOwnWindow) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(OkButton));
    // This flag makes the click handler unload the test window.
    counters.unloadInClick = true;
    toolkit_testing::ClickButton(OkButton);
    EXPECT_EQ(counters.clicked, 1);
    EXPECT_FALSE(WindowExists(TestWindowRef));
    ProcessEvents();
    Delay(20);  // the released widgets are freed by now; nothing may touch them
    // Once the window is unloaded, a lookup of its unit gives no widget.
    EXPECT_EQ(UnitWidget(OkButton), nullptr);
}

TEST_F(ToolkitTest, PropertiesAreWrittenAndReadBack) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(OkButton));

    // Non-ASCII text with an ampersand survives a round trip through the entry.
    WriteProperty(NameEdit, TextProperty::Content, "张三 & co");
    EXPECT_EQ(ReadProperty(NameEdit, TextProperty::Content), "张三 & co");
    WriteProperty(OkButton, TextProperty::Caption, "好");
    EXPECT_EQ(ReadProperty(OkButton, TextProperty::Caption), "好");
    WriteProperty(PressLabel, TextProperty::Caption, "公告");
    EXPECT_EQ(ReadProperty(PressLabel, TextProperty::Caption), "公告");
    // A window's caption becomes the GTK window title.
    WriteProperty(UnitRef{TestWindowId, TestWindowRef.windowUnitId}, TextProperty::Caption, "新标题");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(UnitWidget({TestWindowId, TestWindowRef.windowUnitId}))), "新标题");

    // Each number is written and read straight back. Colours and the shape are checked again below
    // on the widgets themselves.
    struct NumberCase {
        const char* name;
        UnitRef unit;
        NumberProperty property;
        std::int64_t value;
    } cases[] = {
        {"label text colour", InnerLabel, NumberProperty::TextColour, 0x00FFFFFF},
        {"label background colour", InnerLabel, NumberProperty::BackColour, 0x00FF8800},
        {"label bold", InnerLabel, NumberProperty::Bold, 1},
        {"shape", Shape, NumberProperty::Shape, 3},
        {"shape fill colour", Shape, NumberProperty::FillColour, 0x000000FF},
        {"progress maximum", Bar, NumberProperty::Maximum, 400},
        {"progress position", Bar, NumberProperty::Position, 100},
        {"window top", {TestWindowId, TestWindowRef.windowUnitId}, NumberProperty::Top, 30},
    };
    for (const NumberCase& c : cases) {
        WriteProperty(c.unit, c.property, c.value);
        EXPECT_EQ(ReadProperty(c.unit, c.property), c.value) << c.name;
    }
    // Colours reach the widget's style.
    GdkRGBA colour;
    GtkStyleContext* style = gtk_widget_get_style_context(UnitWidget(InnerLabel));
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    EXPECT_DOUBLE_EQ(colour.red, 1.0);
    EXPECT_DOUBLE_EQ(colour.blue, 1.0);
    // The bar's fraction is applied through the queue. It equals position divided by maximum: 100
    // / 400 = 0.25.
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(UnitWidget(Bar))), 0.25);

    WriteProperty(InnerLabel, TextProperty::FontFace, "Noto Sans CJK SC");
    EXPECT_EQ(ReadProperty(InnerLabel, TextProperty::FontFace), "Noto Sans CJK SC");
    WriteProperty(InnerLabel, NumberProperty::TextColour, 0xFF000000);  // back to the default colour
    EXPECT_NE(ReadProperty(InnerLabel, NumberProperty::TextColour), 0x00FFFFFF);

    // MoveUnit takes left, top, width and height. std::nullopt keeps the top, and an omitted
    // height keeps it too, so {10, 10, 80, 24} becomes {20, 10, 90, 24}. GTK applies the move
    // later, so the test waits with RunUntil.
    MoveUnit(OkButton, 20, std::nullopt, 90);
    EXPECT_TRUE(RunUntil([] { return GeometryOf(OkButton) == Geometry{20, 10, 90, 24}; }));
    MoveUnit(InnerLabel, 2, 2, 50, 20);
    EXPECT_TRUE(RunUntil([] { return GeometryOf(InnerLabel) == Geometry{2, 2, 50, 20}; }));

    // A transparency of 128 out of 255 becomes a widget opacity of about 0.502.
    SetTransparency(GetWindowHandle({TestWindowId, TestWindowRef.windowUnitId}), 128);
    EXPECT_NEAR(gtk_widget_get_opacity(UnitWidget({TestWindowId, TestWindowRef.windowUnitId})), 128 / 255.0, 0.01);
}

// The GTK size of a framed window is its stored outer size minus the frame, while a window without
// a frame keeps the stored size.
TEST_F(ToolkitTest, StoredWindowSizesHoldTheFrameOfAFramedWindow) {
    // A stored size is the outer size of a window framed with 3-pixel borders and a 22-pixel
    // caption; a window without frame is all client area.
    using Size = std::pair<int, int>;
    struct Case {
        const char* name;
        WindowRef window;
        Size loaded;   // stored 400 by 300 framed, 168 by 60 without frame
        Size sized;    // after MoveUnit to 450 by 320
        Size widened;  // after MoveUnit to a width of 480 alone
    };
    // Framed window: 400 - 2·3 = 394 and 300 - 2·3 - 22 = 272. MoveUnit to 450 by 320 gives 444 by
    // 292, and widening to 480 gives 474 by 292.
    const Case cases[] = {
        {"framed window", TestWindowRef, {394, 272}, {444, 292}, {474, 292}},
        {"window without frame", BareWindowRef, {168, 60}, {450, 320}, {480, 320}},
    };
    for (const Case& c : cases) {
        const UnitRef unit{c.window.windowId, c.window.windowUnitId};
        LoadWindow(c.window, WindowMode::Ordinary);
        ASSERT_TRUE(WaitUntilShown(unit)) << c.name;
        auto* window = GTK_WINDOW(UnitWidget(unit));
        // gtk_window_get_size reports the client size GTK holds, excluding any frame.
        const auto size = [window] {
            Size shown;
            gtk_window_get_size(window, &shown.first, &shown.second);
            return shown;
        };
        EXPECT_EQ(size(), c.loaded) << c.name;
        // MoveUnit on a window's own unit sets its outer size. GTK resizes later, so RunUntil
        // waits, and the failure message prints the size that was reached.
        MoveUnit(unit, std::nullopt, std::nullopt, 450, 320);
        EXPECT_TRUE(RunUntil([&] { return size() == c.sized; })) << c.name << ": " << size().first << " by "
                                                                 << size().second;
        // With only the width given, the height from the last move is kept.
        MoveUnit(unit, std::nullopt, std::nullopt, 480);
        EXPECT_TRUE(RunUntil([&] { return size() == c.widened; })) << c.name << ": " << size().first << " by "
                                                                   << size().second;
    }
}

// Writing 1 to Placement centres the window vertically in monitor 0's work area, using its stored
// outer height of 300. For a work area at y 0 and 1080 high, Top becomes (1080 - 300) / 2 = 390.
TEST_F(ToolkitTest, PlacementOneCentresTheWindow) {
    const UnitRef window{TestWindowId, TestWindowRef.windowUnitId};
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(OkButton));
    // Top is the stored 50 before any placement is applied.
    EXPECT_EQ(ReadProperty(window, NumberProperty::Top), 50);
    WriteProperty(window, NumberProperty::Placement, 1);
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
    EXPECT_EQ(ReadProperty(window, NumberProperty::Top), area.y + (area.height - 300) / 2);
    EXPECT_EQ(ReadProperty(window, NumberProperty::Placement), 1);
}

// ShowMessageBox shows a modal GTK message dialog with the given text and no title, and returns
// once the dialog is answered.
TEST_F(ToolkitTest, MessageBoxIsModalWithoutCaption) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    // These are static because only a lambda with no captures converts to the function pointer
    // that g_timeout_add needs.
    static std::string shownText;
    static std::string shownTitle;
    // The timer fires inside ShowMessageBox's wait. It finds the visible message dialog among the
    // toplevels, records its text and title, and answers OK so that the call returns.
    g_timeout_add(
        100,
        [](gpointer) -> gboolean {
            GList* toplevels = gtk_window_list_toplevels();
            for (GList* link = toplevels; link != nullptr; link = link->next) {
                if (GTK_IS_MESSAGE_DIALOG(link->data) && gtk_widget_get_visible(GTK_WIDGET(link->data))) {
                    GtkMessageDialog* box = GTK_MESSAGE_DIALOG(link->data);
                    gchar* text = nullptr;
                    g_object_get(box, "text", &text, nullptr);
                    shownText = text != nullptr ? text : "";
                    g_free(text);
                    const char* title = gtk_window_get_title(GTK_WINDOW(box));
                    shownTitle = title != nullptr ? title : "";
                    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
                    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
                }
            }
            // The list from gtk_window_list_toplevels is new, but its widgets are not referenced,
            // so only the list is freed.
            g_list_free(toplevels);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    ShowMessageBox("皮肤编号超出范围", 0x10);
    EXPECT_EQ(shownText, "皮肤编号超出范围");
    EXPECT_EQ(shownTitle, "");
}

// A shape box draws its shape in the fill colour over the window. The points checked are in window
// coordinates, and the box spans x 10 to 110 and y 130 to 190.
TEST_F(ToolkitTest, ShapeBoxIsFilledWithItsShape) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(OkButton));
    // The box is 100 by 60 at 10, 130 of the window; its label leaves 2 pixels of it on every side.
    WriteProperty(Shape, NumberProperty::FillColour, 0x000000FF);
    WriteProperty(Shape, NumberProperty::Shape, 1);  // rectangle: the whole box, corners included
    // Redrawing happens later, so the test waits until the corner pixel at 11, 131 shows the fill.
    EXPECT_TRUE(RunUntil([] { return ShownColour(TestWindowRef, 11, 131) == 0x0000FF; }));
    EXPECT_TRUE(RunUntil([] { return ShownColour(TestWindowRef, 60, 160) == 0x0000FF; }));
    EXPECT_EQ(ShownColour(TestWindowRef, 11, 160), 0x0000FF) << "the left edge of the box";
    // The square spans x 40 to 100, so 11, 160 falls outside it and 45, 131 falls inside on its
    // top edge.
    WriteProperty(Shape, NumberProperty::Shape, 0);  // square: 60 by 60 in the middle of the box
    EXPECT_TRUE(RunUntil([] { return ShownColour(TestWindowRef, 11, 160) != 0x0000FF; }));
    EXPECT_EQ(ShownColour(TestWindowRef, 35, 131), 0x0000FF) << "the square's top edge";
    // At the corner 11, 131, the ellipse leaves the window showing, while the centre at 60, 160
    // stays filled.
    WriteProperty(Shape, NumberProperty::Shape, 2);  // ellipse: the corners show the window
    EXPECT_TRUE(RunUntil([] { return ShownColour(TestWindowRef, 11, 131) != 0x0000FF; }));
    EXPECT_EQ(ShownColour(TestWindowRef, 60, 160), 0x0000FF);
}

// WindowExists gives the right answer when called on a thread other than the UI thread. join()
// ensures seen is written before it is checked.
TEST_F(ToolkitTest, WindowExistsFromAnotherThread) {
    LoadWindow(OtherWindowRef, WindowMode::Ordinary);
    bool seen = false;
    std::thread([&seen] { seen = WindowExists(OtherWindowRef); }).join();
    EXPECT_TRUE(seen);
}

TEST_F(ToolkitTest, InvalidUtf8IsShownWithReplacementCharacters) {
    LoadWindow(TestWindowRef, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(OkButton));
    // The counter is static so that the capture-free log handler can reach it. It is reset because
    // a static outlives a single run of this test.
    static int warnings = 0;
    warnings = 0;
    // This counts GTK warnings and critical messages while the broken text is written. Any invalid
    // UTF-8 that reaches a GTK widget would trigger one.
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++warnings; }, nullptr);

    const std::string broken = "片\xE7\x89名\xFF";  // a cut-off character and a stray byte
    // Each byte that is not part of a UTF-8 character is shown as one U+FFFD.
    WriteProperty(NoteLabel, TextProperty::Caption, broken);
    // The cut-off character's two bytes give two U+FFFD, and the stray byte gives a third.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(UnitWidget(NoteLabel))), "片\uFFFD\uFFFD名\uFFFD");
    WriteProperty(OkButton, TextProperty::Caption, broken);
    EXPECT_EQ(ReadProperty(OkButton, TextProperty::Caption), "片\uFFFD\uFFFD名\uFFFD");

    // The tree shows replaced text, but GetItemText returns the original bytes.
    const TreeItem item = AddTreeItem(Tree, 0, broken, 5);
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    EXPECT_EQ(toolkit_testing::ShownItemText(Tree, item), "片\uFFFD\uFFFD名\uFFFD");
    EXPECT_EQ(GetItemText(Tree, item), broken) << "the item keeps the bytes it was given";
    // The handler is removed before the count is checked, so later GTK messages are not counted.
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(warnings, 0);
}

}  // namespace
