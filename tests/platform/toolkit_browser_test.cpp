// Browser views with a real WebKit view loading pages from a loopback server the test starts.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/loopback_server.h"
#include "support/screen_picture.h"
#include "test_layouts.h"

namespace {

using namespace test_layouts;
using namespace window_probe;
using screen_picture::Picture;
using screen_picture::PictureOf;
using toolkit_testing::RunUntil;

class ToolkitBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterTestLayouts();
        LoadWindow(TestWindowRef, WindowMode::Ordinary);
        // The stored address (about:blank) has finished loading before the test's own loads.
        ASSERT_TRUE(RunUntil([] { return counters.pages >= 1; }, std::chrono::seconds(20)));
    }
    void TearDown() override { CloseAll(); }

    LoopbackServer m_server{MakeResponse("200 OK", "Content-Type: text/html\r\n", "<p>page</p>")};
};

TEST_F(ToolkitBrowserTest, WritingTheAddressLoadsThePageAndRaisesThePageEvent) {
    const std::string address = m_server.Url("/first");
    WriteProperty(Browser, TextProperty::Address, address);
    ASSERT_TRUE(RunUntil([] { return counters.pages >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), address);
    ASSERT_TRUE(m_server.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(m_server.Requests()[0].Target(), "/first");
}

TEST_F(ToolkitBrowserTest, AnAddressWithoutSchemeIsAWebAddress) {
    // "127.0.0.1:<port>/bare", as a bare host name is typed, loads over http.
    const std::string bare = "127.0.0.1:" + std::to_string(m_server.Port()) + "/bare";
    WriteProperty(Browser, TextProperty::Address, bare);
    ASSERT_TRUE(RunUntil([] { return counters.pages >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), "http://" + bare);
    ASSERT_TRUE(m_server.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(m_server.Requests()[0].Target(), "/bare");
}

TEST_F(ToolkitBrowserTest, AHostNamedLikeASchemeIsAWebAddressWhenAPortFollows) {
    struct Case {
        const char* written;
        bool webAddress;  // opened over http, rather than as the scheme it looks like
    };
    const Case cases[] = {
        {"about:8080", true},
        {"javascript:80/page?q#f", true},
        {"mailto:25", true},
        {"about:blank", false},
    };
    for (const Case& c : cases) {
        WriteProperty(Browser, TextProperty::Address, c.written);
        // WebKit may or may not have put the root path's slash in by the time it is read back.
        const std::string shown = ReadProperty(Browser, TextProperty::Address);
        const std::string expected = c.webAddress ? std::string("http://") + c.written : std::string(c.written);
        EXPECT_TRUE(shown == expected || shown == expected + "/") << c.written << " shows as " << shown;
    }
}

TEST_F(ToolkitBrowserTest, EveryWriteLoadsThePageAgainWhateverItChanges) {
    // Each write after the first differs from the address before it only in its fragment, or not
    // at all; WebKit would take most of them for a move within the shown page.
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"first address with a fragment", "/page#!url=one"},
        {"another fragment", "/page#!url=two"},
        {"the same address again", "/page#!url=two"},
        {"no fragment", "/page"},
        {"no fragment again", "/page"},
        {"an empty fragment", "/page#"},
        {"a fragment of spaces and marks", "/page#!url=a b#c"},
    };
    std::size_t requests = 0;
    for (const Case& c : cases) {
        const int pages = counters.pages;
        const std::string address = m_server.Url(c.path);
        WriteProperty(Browser, TextProperty::Address, address);
        EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), address) << c.name << ": while it loads";
        ++requests;
        EXPECT_TRUE(RunUntil([&] { return counters.pages > pages && m_server.Requests().size() >= requests; },
                             std::chrono::seconds(20)))
            << c.name;
        // Whatever load the toolkit makes on its way comes before the page's own.
        EXPECT_EQ(counters.pages, pages + 1) << c.name;
        ASSERT_EQ(m_server.Requests().size(), requests) << c.name;
        EXPECT_EQ(m_server.Requests().back().Target(), "/page") << c.name;
    }
    EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), m_server.Url("/page#!url=a%20b#c"));
}

// A browser view as a person at the display sees it, read off the screen. Each test puts its window
// at a place of its own, where no other test's window lies: right of the windows that open at 50, 50,
// below the login window of the advert's test and above the end-to-end test's windows.
class BrowserViewOnScreenTest : public testing::Test {
protected:
    // Four bands from top to bottom, so that a part of the page drawn in the wrong place shows.
    static constexpr std::uint32_t Bands[] = {0x3C9A5F, 0x2A4FA0, 0xC08020, 0x7A2A8A};

    void SetUp() override { RegisterTestLayouts(); }
    void TearDown() override {
        m_release = true;
        CloseAll();
        if (m_skin != nullptr) {
            gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(m_skin));
            g_object_unref(m_skin);
        }
    }

    // Opens the window with its view at this place of the screen, once its stored page is shown.
    void Open(int left, int top) {
        LoadWindow(ViewWindowRef, WindowMode::Ordinary);
        MoveUnit(ViewWindowUnit, left, top);
        m_view = toolkit_testing::UnitWidget(PageView);
        ASSERT_TRUE(RunUntil([] { return counters.viewPages >= 1; }, std::chrono::seconds(20)));
    }

    // Shows the banded page and waits until the screen shows it whole.
    void ShowBandedPage() {
        WriteProperty(PageView, TextProperty::Address, m_pages.Url("/bands"));
        ASSERT_TRUE(RunUntil([this] { return ShowsBands(PictureOf(m_view)); }, std::chrono::seconds(20)));
    }

    static bool ShowsBands(const Picture& shown) {
        if (shown.height < 8) {
            return false;
        }
        for (int band = 0; band < 4; ++band) {
            if (shown.At(shown.width / 2, shown.height * band / 4 + shown.height / 8) != Bands[band]) {
                return false;
            }
        }
        return true;
    }

    // Styles every window's background as a skin does: a style sheet for the whole screen, above
    // the theme, in place of the one before.
    void AttachSkin(const char* background) {
        if (m_skin != nullptr) {
            gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(m_skin));
            g_object_unref(m_skin);
        }
        m_skin = gtk_css_provider_new();
        const std::string sheet = std::string("window { background-color: ") + background + "; }";
        gtk_css_provider_load_from_data(m_skin, sheet.c_str(), -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(m_skin),
                                                  GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 100);
    }

    GtkWidget* m_view = nullptr;
    GtkCssProvider* m_skin = nullptr;
    // The held page is answered once the test lets it go (or ends).
    std::atomic<bool> m_release{false};
    LoopbackServer m_pages{[this](const RecordedRequest& request) {
        if (request.Target().rfind("/held", 0) == 0) {
            while (!m_release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // A page without a background of its own shows WebKit's white, as in any browser.
            const bool plain = request.Target().rfind("/held-plain", 0) == 0;
            return Reply{MakeResponse("200 OK", "Content-Type: text/html\r\n",
                                      plain ? "<!doctype html><body></body>"
                                            : "<!doctype html><body style=\"background:#c08020\"></body>")};
        }
        return Reply{MakeResponse("200 OK", "Content-Type: text/html\r\n",
                                  "<!doctype html><body style=\"margin:0;height:100vh;background:linear-gradient("
                                  "#3c9a5f 0 25%,#2a4fa0 25% 50%,#c08020 50% 75%,#7a2a8a 75%)\"></body>")};
    }};
};

// A window of another program over part of the view, and then gone: the view shows what it showed
// before. WebKit drew the uncovered part of a view mirrored top to bottom, so a window over the top
// rows of the player view left them stale until the page changed.
TEST_F(BrowserViewOnScreenTest, AViewLooksAsBeforeOnceAWindowOverItIsGone) {
    Open(1010, 460);
    ShowBandedPage();
    struct Cover {
        const char* name;
        int left, top, width, height;  // relative to the view's top left corner
    };
    const Cover covers[] = {
        {"a dialog over the top rows", -10, -10, 250, 70},
        {"a box over the lower part", 60, 120, 150, 60},
        {"a notice over the bottom edge", 40, 170, 200, 50},
        {"a window over the whole view", -10, -10, 280, 220},
    };
    const screen_picture::Place view = screen_picture::PlaceOf(m_view);
    const Picture before = PictureOf(m_view);
    for (const Cover& c : covers) {
        GtkWidget* cover = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_move(GTK_WINDOW(cover), view.left + c.left, view.top + c.top);
        gtk_widget_set_size_request(cover, c.width, c.height);
        gtk_widget_set_app_paintable(cover, TRUE);
        g_signal_connect(cover, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                             cairo_set_source_rgb(cr, 1, 0, 0);
                             cairo_paint(cr);
                             return TRUE;
                         }),
                         nullptr);
        gtk_widget_show(cover);
        EXPECT_TRUE(RunUntil([&] {
            return screen_picture::Take(view.left + c.left + c.width / 2, view.top + c.top + c.height / 2, 1, 1)
                       .pixels == std::vector<std::uint32_t>{0xFF0000};
        }))
            << c.name << ": the cover never showed";
        gtk_widget_destroy(cover);
        RunUntil([&] { return PictureOf(m_view) == before; });
        const Picture after = PictureOf(m_view);
        ASSERT_EQ(after.pixels.size(), before.pixels.size()) << c.name;
        int wrongRows = 0;
        int firstWrong = -1;
        for (int y = 0; y < after.height; ++y) {
            for (int x = 0; x < after.width; ++x) {
                if (after.At(x, y) != before.At(x, y)) {
                    firstWrong = firstWrong < 0 ? y : firstWrong;
                    ++wrongRows;
                    break;
                }
            }
        }
        EXPECT_EQ(wrongRows, 0) << c.name << ": " << wrongRows << " rows of the view differ from before, the first "
                                << firstWrong;
    }
}

// Between the write of an address with a fragment, as every playback's, and the first paint of its
// page (held back here by the server), the view never shows WebKit's white, which flashed at every
// playback in the dark skin while the view passed through the blank page on its way to the parse
// page: it shows its window's background as the skin in force at the write gives it, or, when
// WebKit moves on from the blank page before painting it, the page shown before. The page itself
// shows as it is, white where it paints nothing.
TEST_F(BrowserViewOnScreenTest, AViewWaitingForItsPageShowsTheSkinsBackground) {
    constexpr std::uint32_t DarkSkin = 0x202223;
    constexpr std::uint32_t OtherSkin = 0x2A1F33;
    constexpr std::uint32_t HeldPage = 0xC08020;
    Open(1300, 460);
    AttachSkin("#202223");
    ShowBandedPage();
    const screen_picture::Place view = screen_picture::PlaceOf(m_view);
    std::vector<std::uint32_t> shown{Bands[0]};  // each colour the view's top band showed, in turn
    const auto sample = [&] {
        const Picture point = screen_picture::Take(view.left + view.width / 2, view.top + view.height / 8, 1, 1);
        if (!point.pixels.empty() && shown.back() != point.pixels[0]) {
            shown.push_back(point.pixels[0]);
        }
    };
    const auto text = [](const std::vector<std::uint32_t>& colours) {
        std::string seen;
        for (std::uint32_t colour : colours) {
            char one[16];
            std::snprintf(one, sizeof one, " #%06X", colour);
            seen += one;
        }
        return seen;
    };
    struct Play {
        const char* skin;
        std::uint32_t background;
        const char* address;
        std::uint32_t page;
    };
    const Play plays[] = {
        {"#202223", DarkSkin, "/held?first#!url=http://example.com/a.mp4", HeldPage},
        {"#2a1f33", OtherSkin, "/held?second#!url=http://example.com/b.mp4", HeldPage},
        {"#2a1f33", OtherSkin, "/held-plain#!url=http://example.com/c.mp4", 0xFFFFFF},
    };
    std::size_t requests = m_pages.Requests().size();
    bool backgroundSeen = false;
    for (const Play& play : plays) {
        AttachSkin(play.skin);
        m_release = false;
        const std::uint32_t before = shown.back();
        const std::size_t from = shown.size();
        WriteProperty(PageView, TextProperty::Address, m_pages.Url(play.address));
        // Once the held page is asked for, the blank page is behind the view; a frame of it may still
        // be on its way to the screen.
        ++requests;
        EXPECT_TRUE(RunUntil(
            [&] {
                sample();
                return m_pages.Requests().size() >= requests;
            },
            std::chrono::seconds(20)))
            << play.address << ": never asked for";
        RunUntil(
            [&] {
                sample();
                return false;
            },
            std::chrono::milliseconds(300));
        const std::vector<std::uint32_t> waiting(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.end());
        for (std::uint32_t colour : waiting) {
            EXPECT_TRUE(colour == play.background || colour == before)
                << play.address << ": while the page is held the view showed" << text(waiting);
        }
        backgroundSeen = backgroundSeen || shown.back() == play.background;
        m_release = true;
        EXPECT_TRUE(RunUntil(
            [&] {
                sample();
                return shown.back() == play.page;
            },
            std::chrono::seconds(20)))
            << play.address << ": once the page came the view showed" << text(shown);
    }
    EXPECT_TRUE(backgroundSeen) << "the view never showed the skin's background:" << text(shown);
}

}  // namespace
