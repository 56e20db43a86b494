// The main window with real GTK widgets and real WebKit views, against stand-in services that a
// loopback server plays for all four outside hosts.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/addresses.h"
#include "core/catalogue.h"
#include "core/context_menu.h"
#include "app/window_layouts.h"
#include "core/main_window_units.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/built_in_layout.h"
#include "support/pointer_events.h"
#include "support/standin_services.h"

namespace {

using namespace std::chrono_literals;
using pointer_events::SendButton;

constexpr auto LoadTimeout = 30s;
// The first playback of a process also scans the GStreamer plug-ins.
constexpr auto PlaybackTimeout = 90s;

// Runs events until the condition holds; gives up at once when the main window has gone.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = LoadTimeout) {
    bool holds = false;
    // The condition's result is kept in holds, so the return value says whether the condition
    // held, not merely that the wait ended because the main window went away.
    toolkit_testing::RunUntil([&] { return (holds = condition()) || !WindowExists(MainWindow); }, timeout);
    return holds;
}

// The browser view's widget; nullptr when its window is not open.
WebKitWebView* ViewOf(UnitRef view) {
    NativeHandle handle = GetWindowHandle(view);
    // The window handle is the view widget's GObject pointer. A handle of 0 means no open window,
    // so no cast is attempted.
    return handle != 0 ? WEBKIT_WEB_VIEW(reinterpret_cast<GObject*>(handle)) : nullptr;
}

std::string LoadedAddress(UnitRef view) {
    WebKitWebView* widget = ViewOf(view);
    const char* uri = widget != nullptr ? webkit_web_view_get_uri(widget) : nullptr;
    // WebKit gives no URI before anything has been loaded. That case becomes an empty string, so
    // comparisons never touch a null pointer.
    return uri != nullptr ? uri : "";
}

// True once the view has finished loading exactly this address.
bool HasLoaded(UnitRef view, const std::string& address) {
    WebKitWebView* widget = ViewOf(view);
    // WebKit reports the new URI as soon as a load starts. Requiring that loading has stopped
    // keeps a half-finished load from matching.
    return widget != nullptr && !webkit_web_view_is_loading(widget) && LoadedAddress(view) == address;
}

// How WebKit writes an address back once it has parsed it: in the fragment, spaces, quotes, angle
// brackets, backquotes and every byte beyond ASCII become %XX; everything else stays as it is.
std::string AsWebKitWritesFragment(std::string_view text) {
    std::string written;
    for (unsigned char c : text) {
        // Space and control bytes (up to 0x20), DEL and every non-ASCII byte are escaped. For
        // example "a b" becomes "a%20b", and each byte of a multi-byte UTF-8 character becomes its
        // own %XX, while '#', '?', '%' and '&' pass through unchanged.
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`') {
            char escape[4];
            // The buffer holds four characters: '%', two hex digits and the terminating null.
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            written += escape;
        } else {
            written += static_cast<char>(c);
        }
    }
    return written;
}

GtkWidget* ContextMenuWidget() {
    return toolkit_testing::UnitWidget(ContextMenu);
}

// The menu is up with its items showing.
bool ContextMenuShown() {
    GtkWidget* menu = ContextMenuWidget();
    GtkWidget* item = toolkit_testing::UnitWidget(UsageNotesItem);
    // Both the menu and one of its items must be mapped. A mapped menu alone could still be on its
    // way up.
    return menu != nullptr && gtk_widget_get_mapped(menu) && gtk_widget_get_mapped(item);
}

void CloseContextMenu() {
    // The wait after popdown keeps the next step from seeing a menu that is still mapped.
    gtk_menu_popdown(GTK_MENU(ContextMenuWidget()));
    WaitFor([] { return !ContextMenuShown(); });
}

// Counts the browser's own context-menu requests, and how many got past every handler to the point
// where WebKit would show its menu (which the counter then keeps from showing).
struct BrowserMenuWatch {
    int asked = 0;
    int reachedBrowser = 0;

    void Attach(WebKitWebView* view) {
        // This handler counts every request and returns FALSE, so emission goes on to later
        // handlers, including the window's own hook.
        g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                               WebKitHitTestResult*, gpointer self) -> gboolean {
                             static_cast<BrowserMenuWatch*>(self)->asked++;
                             return FALSE;
                         }),
                         this);
        // This handler is connected after the others. It runs only when no earlier handler
        // returned TRUE, so its count is the number of requests the window's hook let through.
        // Returning TRUE keeps WebKit's own menu from showing.
        g_signal_connect_after(view, "context-menu",
                               G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                              gpointer self) -> gboolean {
                                   static_cast<BrowserMenuWatch*>(self)->reachedBrowser++;
                                   return TRUE;
                               }),
                               this);
    }
};

// Holds one slot per menu item, in the order CheckUpdatesItem, ClassicBlueItem, CoolBlackItem,
// UsageNotesItem. The bindings below and the items array in the menu test use the same order.
std::array<int, 4> chosenCounts{};
// The index is a template argument, so each item gets its own handler that takes no arguments.
template <int N>
void CountChosen() {
    chosenCounts[N]++;
}

// The player view's page events, counted on their way to the built-in handler.
int playerPageEvents = 0;
void CountPlayerPage() {
    playerPageEvents++;
    // The count is taken and then the built-in handler still runs. The tests rely on that handler
    // to set ContextMenuTarget.
    OnPlayerPageLoaded();
}

// The main window as built in, with the menu items bound to counters and the player view's page
// events counted. The created event is left
// out: the playlist loader has tests of its own, and a playlist beside the test program must not
// mix into the catalogue these tests build.
const WindowLayout& MainWindowUnderTest() {
    // These statics are built once per process. The returned layout therefore stays valid across
    // every test's RegisterWindowLayout call.
    static const WindowLayout& builtIn = BuiltInLayoutOf(MainWindow);
    static const std::vector<EventBinding> events = [] {
        std::vector<EventBinding> bindings;
        for (const EventBinding& binding : builtIn.events) {
            // The built-in Created, Chosen and PageEvent bindings are dropped. Chosen and
            // PageEvent come back below bound to counters, and every other built-in binding is
            // kept as it is.
            if (binding.event != UnitEvent::Created && binding.event != UnitEvent::Chosen &&
                binding.event != UnitEvent::PageEvent) {
                bindings.push_back(binding);
            }
        }
        bindings.push_back({PlayerView.unitId, UnitEvent::PageEvent, CountPlayerPage});
        bindings.push_back({CheckUpdatesItem.unitId, UnitEvent::Chosen, CountChosen<0>});
        bindings.push_back({ClassicBlueItem.unitId, UnitEvent::Chosen, CountChosen<1>});
        bindings.push_back({CoolBlackItem.unitId, UnitEvent::Chosen, CountChosen<2>});
        bindings.push_back({UsageNotesItem.unitId, UnitEvent::Chosen, CountChosen<3>});
        return bindings;
    }();
    // Everything except the event list is taken from the built-in layout.
    static const WindowLayout layout{builtIn.resourcePath, builtIn.units, events, builtIn.storedAddresses,
                                      builtIn.storedCaptions};
    return layout;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCatalogue();
        // ContextMenuTarget, chosenCounts and playerPageEvents are globals that live across tests.
        // Resetting them means each test sees only what its own window writes.
        ContextMenuTarget = {};
        chosenCounts = {};
        playerPageEvents = 0;
    }

    void TearDown() override {
        UnloadWindow(MainWindow);
        // Events for the closing window are run before the catalogue is freed.
        ProcessEvents();
        FreeCatalogue();
    }

    // Opens the window and watches the player view's context menu before its first page event.
    void Open() {
        RegisterWindowLayout(MainWindowUnderTest());
        LoadWindow(MainWindow, WindowMode::Ordinary);
        ASSERT_TRUE(WindowExists(MainWindow));
        // The watch is attached right after LoadWindow, before any event loop has run, so it
        // counts requests from the first page on.
        m_browserMenu.Attach(ViewOf(PlayerView));
    }

    void OpenAndWaitForHomePage() {
        Open();
        // A bare host address is written back by WebKit with a trailing slash, so the expected
        // address ends in "/".
        ASSERT_TRUE(WaitFor([] { return HasLoaded(PlayerView, "http://" + HomePage() + "/"); }))
            << LoadedAddress(PlayerView);
        // The page event's handler sets menuId. Once it is nonzero, the menu hook is in place for
        // the clicks a test sends.
        ASSERT_TRUE(WaitFor([] { return ContextMenuTarget.menuId != 0; }));
    }

    // Adds items the way the loader does: the entry is stored before its item exists.
    TreeItem AddCategory(const char* name, long long number) {
        // A parent of 0 puts the category at the tree's top level, under its category number.
        return AddTreeItem(CatalogueTree, 0, name, number);
    }
    TreeItem AddEntry(TreeItem category, long long categoryNumber, long long number, const std::string& title,
                      const std::string& videoAddress) {
        // When CatalogueAt rejects the numbers (and reports it), no cell is written, but the tree
        // item is still added.
        if (CatalogueEntry* entry = CatalogueAt(categoryNumber, number)) {
            entry->title = title;
            entry->videoAddress = videoAddress;
        }
        return AddTreeItem(CatalogueTree, category, title, number);
    }

    static void Choose(TreeItem item) {
        // Queued tree additions must be applied before the item can be activated. Because this
        // helper is static void, a failed ASSERT returns only from the helper.
        ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
        ASSERT_TRUE(toolkit_testing::ActivateTreeItem(CatalogueTree, item));
    }

    static void Click(UnitRef button) {
        toolkit_testing::ClickButton(button);
    }

    StandInServices m_services;
    BrowserMenuWatch m_browserMenu;
};

TEST_F(MainWindowTest, CreationLoadsHomePageAndStatsPageWhileStatsViewStaysHidden) {
    // The window is opened twice. The count of "/1.html" requests must equal the opening number,
    // so each opening requests the stats page again.
    for (int opening = 1; opening <= 2; ++opening) {
        Open();
        EXPECT_TRUE(WaitFor([&] { return m_services.Count("/1.html") == static_cast<std::size_t>(opening); }))
            << "opening " << opening;
        EXPECT_TRUE(WaitFor([] { return HasLoaded(PlayerView, "http://" + HomePage() + "/"); }))
            << LoadedAddress(PlayerView);
        EXPECT_TRUE(WaitFor([] { return HasLoaded(StatsView, StatsPage()); })) << LoadedAddress(StatsView);
        // The stats view is checked as neither visible nor mapped, even though it has loaded its
        // page.
        EXPECT_FALSE(toolkit_testing::IsUnitVisible(StatsView)) << "opening " << opening;
        // The now-playing line names the author's website on the host the program uses.
        EXPECT_EQ(ReadProperty(NowPlayingLabel, TextProperty::Caption), "作者网站：" + MainHost());
        EXPECT_FALSE(gtk_widget_get_mapped(toolkit_testing::UnitWidget(StatsView))) << "opening " << opening;
        UnloadWindow(MainWindow);
        ProcessEvents();
    }
}

TEST_F(MainWindowTest, EntryOfSecondCategoryPlaysItsStoredAddressUnencoded) {
    OpenAndWaitForHomePage();
    const std::string storedLine = ReadProperty(NowPlayingLabel, TextProperty::Caption);
    TreeItem first = AddCategory("电影", 1);
    AddEntry(first, 1, 1, "第一部", "ed2k://first");
    TreeItem second = AddCategory("剧集", 2);
    AddEntry(second, 2, 1, "第一集", "ed2k://one");
    // The address holds a space, '#', non-ASCII text, a query and "%41". The expected address
    // applies only WebKit's own escaping, so "%41" must arrive undecoded.
    const std::string address = "thunder://a b#c/中文?x=1&y=%41:9";
    TreeItem chosen = AddEntry(second, 2, 2, "第 二 集", address);

    // Choosing a category item leaves both the label and the loaded page as they were.
    Choose(second);
    EXPECT_EQ(ReadProperty(NowPlayingLabel, TextProperty::Caption), storedLine) << "a category item changes nothing";
    EXPECT_TRUE(HasLoaded(PlayerView, "http://" + HomePage() + "/")) << LoadedAddress(PlayerView);

    Choose(chosen);
    EXPECT_EQ(ReadProperty(NowPlayingLabel, TextProperty::Caption), "开始播放：第 二 集");
    // The parse page prefix is followed by the stored address as it stands; only WebKit rewrites
    // it.
    const std::string expected = ParsePagePrefix() + AsWebKitWritesFragment(address);
    EXPECT_TRUE(WaitFor([&] { return HasLoaded(PlayerView, expected); }))
        << "expected " << expected << "\nloaded   " << LoadedAddress(PlayerView);
    // Exactly one request reaches /okapi.php, so a play loads the parse page once.
    EXPECT_EQ(m_services.Count("/okapi.php"), 1u);
}

TEST_F(MainWindowTest, EntryBeyondTheCatalogueShowsItsTitleButLeavesTheViewAlone) {
    OpenAndWaitForHomePage();
    // Category 101 lies beyond the catalogue, so choosing this entry makes CatalogueAt report
    // IndexAboveSize.
    TreeItem category = AddCategory("第一百零一类", 101);
    TreeItem entry = AddTreeItem(CatalogueTree, category, "越界", 1);

    testing::internal::CaptureStderr();
    Choose(entry);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("IndexAboveSize"), std::string::npos) << report;
    EXPECT_EQ(ReadProperty(NowPlayingLabel, TextProperty::Caption), "开始播放：越界");
    // The Address property is read rather than WebKit's URI. It still holds the home page, so the
    // out-of-range entry loaded nothing.
    EXPECT_EQ(ReadProperty(PlayerView, TextProperty::Address), "http://" + HomePage() + "/");
}

TEST_F(MainWindowTest, PlayButtonPlaysTheTypedTextAsItStands) {
    OpenAndWaitForHomePage();
    TreeItem category = AddCategory("电影", 1);
    Choose(AddEntry(category, 1, 1, "样片", "ed2k://sample"));
    const std::string label = ReadProperty(NowPlayingLabel, TextProperty::Caption);

    struct Case {
        const char* name;
        const char* typed;
    };
    // The cases are an empty box, spaces with non-ASCII text and a '#', and text that is no
    // address at all. Each goes after the prefix unchanged, and the label keeps the title of the
    // last chosen entry.
    for (const Case& c : {Case{"empty box", ""}, Case{"spaces and marks", " magnet:?xt=urn:btih:甲 乙#%20 x"},
                          Case{"any prefix", "not-an-address"}}) {
        WriteProperty(AddressEdit, TextProperty::Content, c.typed);
        Click(PlayButton);
        // For the empty box, the expected address is the prefix alone.
        const std::string expected = ParsePagePrefix() + AsWebKitWritesFragment(c.typed);
        EXPECT_TRUE(WaitFor([&] { return HasLoaded(PlayerView, expected); }))
            << c.name << ": expected " << expected << ", loaded " << LoadedAddress(PlayerView);
        EXPECT_EQ(ReadProperty(NowPlayingLabel, TextProperty::Caption), label) << c.name;
    }
}

TEST_F(MainWindowTest, EveryPlayLoadsTheParsePageOnceWhateverPlayedBefore) {
    OpenAndWaitForHomePage();
    TreeItem category = AddCategory("电影", 1);
    const TreeItem first = AddEntry(category, 1, 1, "第一部", "ed2k://first");
    const TreeItem second = AddEntry(category, 1, 2, "第二部", "ed2k://second#part 2");
    // The loop below activates items directly rather than through Choose, so queued tree changes
    // are applied once here.
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());

    // Each play after the first differs from the one before only in the parse page's fragment, or
    // not at all.
    struct Case {
        const char* name;
        TreeItem entry;       // played from the tree when not 0, else the address is typed
        const char* address;  // the video address played
        const char* label;
    };
    const Case cases[] = {
        {"first entry", first, "ed2k://first", "开始播放：第一部"},
        {"second entry", second, "ed2k://second#part 2", "开始播放：第二部"},
        {"first typed address", 0, "thunder://typed", "开始播放：第二部"},
        {"second typed address", 0, "magnet:?xt=urn:btih:甲", "开始播放：第二部"},
        {"same typed address again", 0, "magnet:?xt=urn:btih:甲", "开始播放：第二部"},
        {"same entry again", second, "ed2k://second#part 2", "开始播放：第二部"},
    };
    for (const Case& c : cases) {
        // Both counts are taken before each play. Each play must add exactly one parse page
        // request and one page event, even when it repeats the previous address.
        const std::size_t requests = m_services.Count("/okapi.php");
        const int pageEvents = playerPageEvents;
        if (c.entry != 0) {
            ASSERT_TRUE(toolkit_testing::ActivateTreeItem(CatalogueTree, c.entry)) << c.name;
        } else {
            WriteProperty(AddressEdit, TextProperty::Content, c.address);
            Click(PlayButton);
        }
        const std::string expected = ParsePagePrefix() + AsWebKitWritesFragment(c.address);
        // The page event count is part of the wait. Otherwise a repeated address could match the
        // page that was already loaded before the new load happened.
        EXPECT_TRUE(WaitFor([&] { return HasLoaded(PlayerView, expected) && playerPageEvents > pageEvents; }))
            << c.name << ": expected " << expected << ", loaded " << LoadedAddress(PlayerView);
        EXPECT_EQ(m_services.Count("/okapi.php"), requests + 1) << c.name;
        EXPECT_EQ(playerPageEvents, pageEvents + 1) << c.name;
        EXPECT_EQ(ReadProperty(NowPlayingLabel, TextProperty::Caption), c.label) << c.name;
    }
}

TEST_F(MainWindowTest, MenuPageButtonShowsTheMenuPageAndHooksItAgain) {
    OpenAndWaitForHomePage();
    // The target is cleared so the wait below shows that loading the menu page set the hook again.
    ContextMenuTarget = {};
    Click(MenuPageButton);
    EXPECT_TRUE(WaitFor([] { return HasLoaded(PlayerView, MenuPage()); })) << LoadedAddress(PlayerView);
    EXPECT_TRUE(WaitFor([] { return ContextMenuTarget.menuId == ContextMenu.unitId; }));
}

TEST_F(MainWindowTest, RightButtonReleaseOverThePagePopsUpTheContextMenu) {
    OpenAndWaitForHomePage();
    GtkWidget* page = GTK_WIDGET(ViewOf(PlayerView));

    // A right press alone shows nothing; the window's menu pops up on the release.
    SendButton(page, GDK_BUTTON_PRESS, 3);
    EXPECT_FALSE(ContextMenuShown()) << "a press alone";
    // The browser asks for its own menu on the press; ours is recorded, so the browser's gives way.
    EXPECT_TRUE(WaitFor([&] { return m_browserMenu.asked == 1; }));
    // A count of 0 means a handler before the after-handler claimed the request, so the browser's
    // own menu gave way.
    EXPECT_EQ(m_browserMenu.reachedBrowser, 0);

    SendButton(page, GDK_BUTTON_RELEASE, 3);
    EXPECT_TRUE(WaitFor(ContextMenuShown));
    // Order: menu window id, menu unit id, host window id and host window unit id.
    const ContextMenuWords expected{MainWindowId, ContextMenu.unitId, MainWindow.windowId,
                                    MainWindow.windowUnitId};
    EXPECT_EQ(ContextMenuTarget.menuWindowId, expected.menuWindowId);
    EXPECT_EQ(ContextMenuTarget.menuId, expected.menuId);
    EXPECT_EQ(ContextMenuTarget.hostWindowId, expected.hostWindowId);
    EXPECT_EQ(ContextMenuTarget.hostUnitId, expected.hostUnitId);
    CloseContextMenu();

    // A left button release over the page does not pop up the menu.
    SendButton(page, GDK_BUTTON_RELEASE, 1);
    EXPECT_FALSE(ContextMenuShown()) << "a left button release";
}

TEST_F(MainWindowTest, RightButtonReleasedAfterDraggingOffThePagePopsUpNothing) {
    OpenAndWaitForHomePage();
    GtkWidget* page = GTK_WIDGET(ViewOf(PlayerView));
    const int width = gtk_widget_get_allocated_width(page);
    const int height = gtk_widget_get_allocated_height(page);

    // Over the playlist beside the page, and over the address box below it.
    for (const GdkPoint off : {GdkPoint{width + 40, height / 2}, GdkPoint{width / 2, height + 15}}) {
        SendButton(page, GDK_BUTTON_PRESS, 3);
        SendButton(page, GDK_BUTTON_RELEASE, 3, off.x, off.y);
        ProcessEvents();
        EXPECT_FALSE(ContextMenuShown()) << "released at " << off.x << ", " << off.y;
    }

    SendButton(page, GDK_BUTTON_PRESS, 3);
    // (width - 1, height - 1) is the last pixel inside the page, so the release counts as over the
    // page.
    SendButton(page, GDK_BUTTON_RELEASE, 3, width - 1, height - 1);
    EXPECT_TRUE(WaitFor(ContextMenuShown)) << "released on the page's last pixel";
    CloseContextMenu();
}

TEST_F(MainWindowTest, NoMenuBeforeTheFirstPageEvent) {
    // Holding the home page keeps its page event from firing. The wait only needs the "/" request
    // to have arrived and the view to be mapped; clicks then find no hook.
    m_services.HoldHomePage();
    Open();
    ASSERT_TRUE(WaitFor([&] {
        return m_services.CountExactly("/") == 1 &&
               gtk_widget_get_mapped(toolkit_testing::UnitWidget(PlayerView));
    }));
    GtkWidget* page = GTK_WIDGET(ViewOf(PlayerView));
    SendButton(page, GDK_BUTTON_PRESS, 3);
    SendButton(page, GDK_BUTTON_RELEASE, 3);
    EXPECT_FALSE(ContextMenuShown());
    EXPECT_EQ(ContextMenuTarget.menuId, 0u);
}

TEST_F(MainWindowTest, HookWithoutReferencesClearsTheTargetAndLeavesTheBrowsersOwnMenu) {
    OpenAndWaitForHomePage();
    GtkWidget* page = GTK_WIDGET(ViewOf(PlayerView));

    // Hooking with nothing but the view's handle clears all four words. The browser's own menu
    // then reaches WebKit, and ours stays down.
    EXPECT_TRUE(HookBrowserContextMenu(GetWindowHandle(PlayerView)));
    EXPECT_EQ(ContextMenuTarget.menuWindowId, 0u);
    EXPECT_EQ(ContextMenuTarget.menuId, 0u);
    EXPECT_EQ(ContextMenuTarget.hostWindowId, 0u);
    EXPECT_EQ(ContextMenuTarget.hostUnitId, 0u);

    SendButton(page, GDK_BUTTON_PRESS, 3);
    EXPECT_TRUE(WaitFor([&] { return m_browserMenu.reachedBrowser == 1; })) << "the browser's own menu";
    SendButton(page, GDK_BUTTON_RELEASE, 3);
    EXPECT_FALSE(ContextMenuShown());

    // Calling the page handler directly fills the target again, after which a right release pops
    // up our menu.
    OnPlayerPageLoaded();
    SendButton(page, GDK_BUTTON_RELEASE, 3);
    EXPECT_TRUE(WaitFor(ContextMenuShown));
    CloseContextMenu();
}

TEST_F(MainWindowTest, MenuKeepsWorkingAfterNavigatingAndItsItemsRunTheirHandlers) {
    OpenAndWaitForHomePage();
    ContextMenuTarget = {};
    WriteProperty(AddressEdit, TextProperty::Content, "ed2k://next");
    Click(PlayButton);
    ASSERT_TRUE(WaitFor([] { return HasLoaded(PlayerView, ParsePagePrefix() + "ed2k://next"); }));
    ASSERT_TRUE(WaitFor([] { return ContextMenuTarget.menuId == ContextMenu.unitId; }));

    const std::array<UnitRef, 4> items{CheckUpdatesItem, ClassicBlueItem, CoolBlackItem, UsageNotesItem};
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The menu is popped up afresh for each item because it is closed after every choice.
        SendButton(GTK_WIDGET(ViewOf(PlayerView)), GDK_BUTTON_RELEASE, 3);
        ASSERT_TRUE(WaitFor(ContextMenuShown)) << "before choosing item " << i;
        toolkit_testing::ChooseMenuItem(items[i]);
        CloseContextMenu();
        // Each handler must run exactly once for its own item.
        EXPECT_EQ(chosenCounts[i], 1) << "item " << i;
    }
}

TEST_F(MainWindowTest, PlayerViewReallyPlaysOneEntryAfterAnother) {
    // An empty clip means ffmpeg could not make the clip, and nothing would play.
    ASSERT_FALSE(StandInServices::Clip().empty()) << "ffmpeg could not make the clip";
    OpenAndWaitForHomePage();
    TreeItem category = AddCategory("样片", 1);
    const TreeItem first = AddEntry(category, 1, 1, "两秒样片", m_services.Server().Url("/clip.mp4"));
    // The query makes the second address differ, so the second play is a fresh load of the same
    // clip.
    const TreeItem second = AddEntry(category, 1, 2, "再来一遍", m_services.Server().Url("/clip.mp4?again"));
    std::size_t plays = 0;
    for (TreeItem entry : {first, second}) {
        Choose(entry);
        ++plays;
        // The wait ends at the expected count of playing reports or at the first error report,
        // whichever comes first. PlaybackTimeout allows for the plug-in scan on the first play.
        EXPECT_TRUE(WaitFor(
            [&] { return m_services.Count("/report?playing=") == plays || m_services.Count("/report?error") > 0; },
            PlaybackTimeout))
            << "play " << plays;
        EXPECT_EQ(m_services.Count("/report?playing="), plays);
        EXPECT_EQ(m_services.Count("/report?error"), 0u);
    }
}

}  // namespace
