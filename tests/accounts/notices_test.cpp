// The announcement line and the update check of the main window, with real windows under the test
// display, against a stand-in of the video site on the loopback interface.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "accounts/notices.h"
#include "accounts/toast_window_units.h"
#include "app/window_layouts.h"
#include "core/catalogue.h"
#include "core/context_menu.h"
#include "core/main_window_units.h"
#include "core/playlist_loader.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/host_variables.h"
#include "support/standin_services.h"
#include "support/window_probe.h"
#include "window_watch.h"

namespace {

using namespace std::string_literals;
using toolkit_testing::RunUntil;

std::string Filler(std::size_t size) {
    return std::string(size, 'a');
}

// Counts what GTK, GDK, Pango and GLib warn about while it lives.
class WarningCount {
public:
    WarningCount() {
        for (const char* domain : Domains) {
            m_handlers.push_back(g_log_set_handler(
                domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                [](const gchar*, GLogLevelFlags, const gchar* message, gpointer count) {
                    ADD_FAILURE() << "warned: " << message;
                    ++*static_cast<int*>(count);
                },
                &m_count));
        }
    }
    ~WarningCount() {
        for (std::size_t i = 0; i < m_handlers.size(); ++i) {
            g_log_remove_handler(Domains[i], m_handlers[i]);
        }
    }
    WarningCount(const WarningCount&) = delete;
    WarningCount& operator=(const WarningCount&) = delete;

    int Count() const { return m_count; }

private:
    static constexpr const char* Domains[] = {"Gtk", "Gdk", "Pango", "GLib", "GLib-GObject"};
    std::vector<guint> m_handlers;
    int m_count = 0;
};

class NoticesTest : public testing::Test {
protected:
    void SetUp() override {
        InitCatalogue();
        ContextMenuTarget = {};
        RegisterBuiltInWindowLayouts();
        LoadWindow(MainWindow, WindowMode::Ordinary);
        ASSERT_TRUE(window_probe::WaitUntilShown(AnnouncementLabel));
    }

    void TearDown() override {
        StopPlaylistLoader();
        UnloadWindow(ToastWindow);
        UnloadWindow(MainWindow);
        ProcessEvents();
        FreeCatalogue();
    }

    // A press of the left button on the announcement line, as the user makes it; the download is
    // over when this returns. The label is then drawn, so that whatever it shows has been laid out.
    static std::string PressAnnouncement() {
        toolkit_testing::PressLeftButton(AnnouncementLabel);
        window_probe::WaitForFrame(MainWindow);
        return ReadProperty(AnnouncementLabel, TextProperty::Caption);
    }

    StandInServices m_service;
};

TEST_F(NoticesTest, EveryPressDownloadsTheFileAgainAndShowsWhatItHoldsThen) {
    EXPECT_EQ(ReadProperty(AnnouncementLabel, TextProperty::Caption),
              "温情提示：此处为“官方公告”区，点击一次即显示官方公告，不点击则不显示！")
        << "the stored hint until the first press";
    EXPECT_TRUE(m_service.AnnouncementRequests().empty());

    m_service.SetAnnouncement("公告：今晚十点服务器维护。");
    EXPECT_EQ(PressAnnouncement(), "公告：今晚十点服务器维护。");
    m_service.SetAnnouncement("公告：维护已结束。");
    EXPECT_EQ(PressAnnouncement(), "公告：维护已结束。");

    const std::vector<RecordedRequest> requests = m_service.AnnouncementRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.requestLine, "GET /gonggao.txt HTTP/1.1");
        EXPECT_EQ(request.Header("Host"), m_service.HostAndPort());
    }
}

TEST_F(NoticesTest, LabelShowsTheBodyAsItArrivesAndAFailureEmptiesIt) {
    struct BodyCase {
        const char* name;
        std::optional<std::string> body;  // none: the file is missing (404)
        std::string shown;
    } cases[] = {
        {"missing file", std::nullopt, ""},
        {"empty file", "", ""},
        {"zero byte in the middle", "前半段\0后半段"s, "前半段"},
        {"nothing trimmed", "  公告\r\n第二行\t"s, "  公告\r\n第二行\t"},
        // "公告: v1.1" in GBK: every byte that is no part of a UTF-8 character shows as U+FFFD,
        // the ASCII bytes as they are; nothing is converted.
        {"GBK bytes", "\xB9\xAB\xB8\xE6: v1.1", "\uFFFD\uFFFD\uFFFD\uFFFD: v1.1"},
        {"GBK bytes cut by a zero byte", "\xD6\xD0\xCE\xC4\0\xB9\xAB"s, "\uFFFD\uFFFD\uFFFD\uFFFD"},
        // A text longer than the label shows is cut at the bound, before the character it would cut.
        {"bound inside a three-byte character", Filler(AnnouncementShownBytes - 1) + "公告",
         Filler(AnnouncementShownBytes - 1)},
        {"bound after a three-byte character", Filler(AnnouncementShownBytes - 3) + "公告",
         Filler(AnnouncementShownBytes - 3) + "公"},
        {"bound before a four-byte character's last byte", Filler(AnnouncementShownBytes - 3) + "😀",
         Filler(AnnouncementShownBytes - 3)},
        {"bound among bytes that begin no character", Filler(AnnouncementShownBytes - 1) + "\xB9\xAB\xB8",
         Filler(AnnouncementShownBytes - 1) + "\uFFFD"},
    };
    const WarningCount warnings;
    for (const BodyCase& c : cases) {
        WriteProperty(AnnouncementLabel, TextProperty::Caption, "上一次的公告");
        m_service.SetAnnouncement(c.body);
        EXPECT_EQ(PressAnnouncement(), c.shown) << c.name;
    }
    EXPECT_EQ(warnings.Count(), 0);
}

// The video site's host is a port where nothing listens.
class NoticesWithoutVideoSiteTest : public NoticesTest {
protected:
    NoticesWithoutVideoSiteTest() { setenv("CHENGLAN_VIDEO_SITE_HOST", host_variables::ClosedPort, 1); }
};

TEST_F(NoticesWithoutVideoSiteTest, AFailedDownloadEmptiesTheLabel) {
    const WarningCount warnings;
    WriteProperty(AnnouncementLabel, TextProperty::Caption, "上一次的公告");
    m_service.SetAnnouncement("公告");
    EXPECT_EQ(PressAnnouncement(), "");
    EXPECT_TRUE(m_service.AnnouncementRequests().empty());
    EXPECT_EQ(warnings.Count(), 0);
}

TEST_F(NoticesTest, UpdateItemShowsTheNoticeInTheStoredLookAndSendsNothing) {
    // The views' own pages come first; after them the server hears nothing more.
    ASSERT_TRUE(RunUntil([this] { return m_service.RequestCount() >= 2; }, std::chrono::seconds(20)));
    ASSERT_TRUE(RunUntil([] {
        for (UnitRef view : {UnitRef(PlayerView), UnitRef(StatsView)}) {
            if (webkit_web_view_is_loading(WEBKIT_WEB_VIEW(toolkit_testing::UnitWidget(view)))) {
                return false;
            }
        }
        return true;
    }, std::chrono::seconds(20)));
    const std::size_t requests = m_service.RequestCount();
    const int connections = m_service.ConnectionCount();

    window_watch::WindowWatch watch;
    toolkit_testing::ChooseMenuItem(CheckUpdatesItem);
    EXPECT_FALSE(WindowExists(ToastWindow)) << "the toast has run to its end";
    ASSERT_EQ(watch.Toasts().size(), 1u);
    const window_watch::ToastRecord& toast = *watch.Toasts()[0];
    EXPECT_EQ(toast.levels.size(), 41u);
    const window_watch::ToastLook& look = toast.look;
    EXPECT_EQ(look.caption, "更新系统未开放");
    EXPECT_EQ(look.width, 168);
    EXPECT_EQ(look.height, 60);
    EXPECT_EQ(look.shapeNumber, 1);
    EXPECT_EQ(look.fillColour, 0x00FF8800);
    EXPECT_EQ(look.textColour, 0x00FFFFFF);
    EXPECT_EQ(look.bold, 0);
    EXPECT_TRUE(look.fontFace.starts_with("宋体")) << look.fontFace;

    ProcessEvents();
    EXPECT_EQ(m_service.RequestCount(), requests);
    EXPECT_EQ(m_service.ConnectionCount(), connections);
}

}  // namespace
