// The usage-notes and sample-links dialogs, opened from the main window as the user opens them, with
// real windows under the test display; and the website line, opened through the desktop's real
// launcher with a browser of the test's own (support/test_desktop.h). A binary of its own, since GIO
// reads the desktop's folders once per process.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "accounts/help_window_units.h"
#include "accounts/sample_links_window_units.h"
#include "app/window_layouts.h"
#include "core/addresses.h"
#include "core/catalogue.h"
#include "core/context_menu.h"
#include "core/main_window_units.h"
#include "core/playlist_loader.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/host_variables.h"
#include "support/test_desktop.h"
#include "support/window_probe.h"
#include "window_watch.h"

namespace {

using toolkit_testing::RunUntil;
using toolkit_testing::UnitWidget;

[[maybe_unused]] testing::Environment* const desktop =
    testing::AddGlobalTestEnvironment(new test_desktop::DesktopWithTestBrowser);

GtkWindow* WindowWidget(WindowRef window) {
    return GTK_WINDOW(UnitWidget({window.windowId, window.windowUnitId}));
}

// Whether GDK has handed every queued event on.
bool NoEventQueued() {
    GdkEvent* event = gdk_event_peek();
    if (event == nullptr) {
        return true;
    }
    gdk_event_free(event);
    return false;
}

// The user's edits of a box, in the ways GTK offers them: typing, cutting, pasting, deleting.
void TryToChange(GtkWidget* box) {
    gtk_widget_grab_focus(box);
    gtk_editable_select_region(GTK_EDITABLE(box), 0, 3);
    g_signal_emit_by_name(box, "insert-at-cursor", "改");
    g_signal_emit_by_name(box, "cut-clipboard");
    g_signal_emit_by_name(box, "paste-clipboard");
    g_signal_emit_by_name(box, "delete-from-cursor", GTK_DELETE_WORD_ENDS, 1);
    g_signal_emit_by_name(box, "backspace");
    ProcessEvents();
}

// Selects the whole text of a box and copies it, as the user does; what the clipboard then holds.
std::string SelectAllAndCopy(GtkWidget* box) {
    gtk_widget_grab_focus(box);
    gtk_editable_select_region(GTK_EDITABLE(box), 0, -1);
    g_signal_emit_by_name(box, "copy-clipboard");
    gchar* copied = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string text = copied != nullptr ? copied : "";
    g_free(copied);
    return text;
}

class HelpDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        host_variables::PointAllAt(host_variables::ClosedPort);
        test_desktop::ForgetStarts();
        InitCatalogue();
        ContextMenuTarget = {};
        RegisterBuiltInWindowLayouts();
        LoadWindow(MainWindow, WindowMode::Ordinary);
        ASSERT_TRUE(window_probe::WaitUntilShown(PlayButton));
    }

    void TearDown() override {
        StopPlaylistLoader();
        for (WindowRef window : {HelpWindow, SampleLinksWindow, MainWindow}) {
            UnloadWindow(window);
        }
        ProcessEvents();
        FreeCatalogue();
    }

    static void ChooseUsageNotes() { toolkit_testing::ChooseMenuItem(UsageNotesItem); }
    static void ClickSampleLinks() { toolkit_testing::ClickButton(SampleLinksButton); }

    // Makes the user action that opens the dialog, which returns only when the dialog has closed.
    // Once the dialog shows, runs `inside` in it, then closes it through its frame as the window
    // manager's close button does, also when `inside` stopped at a failed assertion. Whether the
    // dialog showed.
    static bool WhileOpen(WindowRef dialog, const std::function<void()>& open, const std::function<void()>& inside) {
        struct Pending {
            WindowRef dialog;
            const std::function<void()>& inside;
            bool ran = false;
            bool shown = false;
        } pending{dialog, inside};
        const guint source = g_idle_add(
            [](gpointer data) -> gboolean {
                auto& pending = *static_cast<Pending*>(data);
                pending.ran = true;
                pending.shown = window_probe::WaitUntilShown({pending.dialog.windowId, pending.dialog.windowUnitId});
                if (pending.shown) {
                    pending.inside();
                }
                if (WindowExists(pending.dialog)) {
                    gtk_window_close(WindowWidget(pending.dialog));
                }
                return G_SOURCE_REMOVE;
            },
            &pending);
        open();
        if (!pending.ran) {
            g_source_remove(source);  // no dialog ran its loop
        }
        return pending.shown;
    }

    // The dialog is modal over MainWindow: a click on one of MainWindow's buttons reaches nothing.
    void ExpectMainWindowTakesNoInput(WindowRef dialog) {
        GtkWindow* window = WindowWidget(dialog);
        EXPECT_TRUE(gtk_window_get_modal(window));
        EXPECT_EQ(gtk_window_get_transient_for(window), WindowWidget(MainWindow));
        window_watch::QueueClick(PlayButton);
        EXPECT_TRUE(RunUntil(NoEventQueued));
        ProcessEvents();
        EXPECT_EQ(m_watch.Clicks(PlayButton), 0);
    }

    // Once the dialog is closed, the same click reaches MainWindow's button.
    void ExpectMainWindowTakesInputAgain() {
        window_watch::QueueClick(PlayButton);
        EXPECT_TRUE(RunUntil([this] { return m_watch.Clicks(PlayButton) == 1; }));
    }

    window_watch::WindowWatch m_watch;
};

// A unit's text: the Part's own text byte for byte, or nullptr where the wording is ours.
struct TextCase {
    Unit unit;
    const char* text;
};

const TextCase helpTexts[] = {
    {AboutTopicLabel, nullptr},
    {AboutAnswerEdit, nullptr},
    {PlaylistEditingTopicLabel, "播放列表自定义："},
    {PlaylistEditingAnswerEdit,
     "本软件使用了人性化设计，放出了KXN.xml文件，使用“记事本”打开此文件，修改里面的文字和地址，保存后重新打开软件，"
     "即可在右侧显示保存！"},
    {PlaylistAddressTopicLabel, "播放列表地址写法："},
    {PlaylistAddressAnswerEdit,
     "原本写法是 播放地址=“接口地址” + 电影地址，这样写不方便，因此我们在代码中把“接口地址”写入进去了。"
     "用户直接输入地址即可！"},
    {PlaybackFailureTopicLabel, "视频无法播放解决："},
    {PlaybackFailureAnswerEdit,
     "视频一直出现“很抱歉，播放失败”，视频右上方有三个版本，切换即可！尝试多次切换，“高速版”稳定但是无法快进拖动！"},
    {FullScreenTopicLabel, "视频播放窗口太小："},
    {FullScreenAnswerEdit, "直接在播放器右下角点击“全屏”按钮即可！我们没有屏蔽全屏按键。因此可全屏观看"},
};

// The website address with the built-in host, which the stored website line names.

TEST_F(HelpDialogsTest, UsageNotesOpenModalWithTheirTextsInBoxesThatOnlyCopy) {
    ASSERT_TRUE(WhileOpen(HelpWindow, ChooseUsageNotes, [this] {
        EXPECT_EQ(ReadProperty(HelpWindowUnit, TextProperty::Caption), "澄岚影匣 - 使用说明");
        for (const TextCase& c : helpTexts) {
            const std::string text = ReadProperty(c.unit, TextProperty::Caption);
            if (c.text != nullptr) {
                EXPECT_EQ(text, c.text) << c.unit.name;
            } else {
                EXPECT_FALSE(text.empty()) << c.unit.name;
            }
            EXPECT_EQ(text.find('\n'), std::string::npos) << c.unit.name << " holds one line";
            GtkWidget* widget = UnitWidget(c.unit);
            if (!GTK_IS_ENTRY(widget)) {
                EXPECT_TRUE(GTK_IS_LABEL(widget)) << c.unit.name;
                continue;
            }
            EXPECT_EQ(SelectAllAndCopy(widget), text) << c.unit.name;
            TryToChange(widget);
            EXPECT_EQ(ReadProperty(c.unit, TextProperty::Content), text) << c.unit.name << " changed";
        }
        // The website line: the product's name and its website, as a link.
        const std::string website = ReadProperty(WebsiteLinkLabel, TextProperty::Caption);
        EXPECT_NE(website.find("澄岚影匣"), std::string::npos) << website;
        // The host is the one the program uses (the test's), not the layout's placeholder.
        EXPECT_EQ(website, "澄岚影匣官方网站：http://127.0.0.1:9");
        EXPECT_EQ(website.find('\n'), std::string::npos);
        EXPECT_TRUE(std::string(gtk_label_get_label(GTK_LABEL(UnitWidget(WebsiteLinkLabel)))).starts_with("<a href="));

        ExpectMainWindowTakesNoInput(HelpWindow);
    }));
    EXPECT_FALSE(WindowExists(HelpWindow)) << "closed by its frame";
    EXPECT_TRUE(WindowExists(MainWindow));
    ExpectMainWindowTakesInputAgain();
    EXPECT_TRUE(test_desktop::Recorded().empty()) << "no browser without the link";
}

TEST_F(HelpDialogsTest, WebsiteLineOpensTheWebsiteInTheDefaultBrowser) {
    std::vector<std::string> recorded;
    ASSERT_TRUE(WhileOpen(HelpWindow, ChooseUsageNotes, [&recorded] {
        toolkit_testing::FollowLink(WebsiteLinkLabel);
        EXPECT_TRUE(test_desktop::WaitForStarts(1, ProcessEvents));
        recorded = test_desktop::Recorded();
    }));
    // WebsiteAddress with the host of the video site as the test set it: no path.
    EXPECT_EQ(recorded, std::vector<std::string>{"1|http://127.0.0.1:9"});
}

// "ed2k://|file|" + percent-encoded file name + "|" + size + "|" + 32 hexadecimal digits + "|/".
const std::regex Ed2kFileLink(R"(ed2k://\|file\|((?:%[0-9A-F]{2}|[A-Za-z0-9._~-])+)\|([1-9][0-9]*)\|([0-9A-Fa-f]{32})\|/)");

TEST_F(HelpDialogsTest, SampleLinksOpenModalEveryTimeWithALinkBesideEachTitleToCopy) {
    struct SampleCase {
        Unit title;
        Unit link;
        const char* titleText;
    } samples[] = {
        {SampleTitleLabel1, SampleLinkEdit1, "疯狂原始人"},
        {SampleTitleLabel2, SampleLinkEdit2, "101次求婚"},
    };
    std::string copied;
    for (int opening = 1; opening <= 2; ++opening) {
        ASSERT_TRUE(WhileOpen(SampleLinksWindow, ClickSampleLinks, [&] {
            EXPECT_EQ(ReadProperty(SampleLinksWindowUnit, TextProperty::Caption), "澄岚影匣 - 演示地址系统");
            for (const SampleCase& c : samples) {
                EXPECT_EQ(ReadProperty(c.title, TextProperty::Caption), c.titleText) << c.title.name;
                const std::string link = ReadProperty(c.link, TextProperty::Content);
                std::smatch parts;
                ASSERT_TRUE(std::regex_match(link, parts, Ed2kFileLink)) << c.link.name << ": " << link;
                gchar* fileName = g_uri_unescape_string(parts[1].str().c_str(), nullptr);
                ASSERT_NE(fileName, nullptr) << c.link.name;
                EXPECT_NE(std::string(fileName).find(c.titleText), std::string::npos) << c.link.name << ": " << fileName;
                g_free(fileName);
                TryToChange(UnitWidget(c.link));
                EXPECT_EQ(ReadProperty(c.link, TextProperty::Content), link) << c.link.name << " changed";
            }
            copied = SelectAllAndCopy(UnitWidget(SampleLinkEdit1));
            EXPECT_EQ(copied, ReadProperty(SampleLinkEdit1, TextProperty::Content));
            ExpectMainWindowTakesNoInput(SampleLinksWindow);
        })) << "opening " << opening;
        EXPECT_FALSE(WindowExists(SampleLinksWindow)) << "closed by its frame, opening " << opening;
    }
    ExpectMainWindowTakesInputAgain();

    // The copied link goes into the address box as the user pastes it.
    GtkWidget* address = UnitWidget(AddressEdit);
    gtk_widget_grab_focus(address);
    g_signal_emit_by_name(address, "paste-clipboard");
    EXPECT_TRUE(RunUntil([&copied] { return ReadProperty(AddressEdit, TextProperty::Content) == copied; }));
}

}  // namespace
