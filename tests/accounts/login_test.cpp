// Logging in with real windows and WebKit views under the test display, against a stand-in
// account service on the loopback interface.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "accounts/login.h"
#include "core/addresses.h"
#include "login_fixture.h"
#include "platform/inet.h"
#include "support/host_variables.h"
#include "support/pointer_events.h"

namespace {

using window_watch::QueueClick;

class LoginTest : public LoginFixture {
protected:
    using LoginFixture::LoginFixture;

    // With the boxes typed in, a login whose request the service answered `requests` times in all
    // shows "登录失败！" and leaves the login window and both boxes as they were.
    void ExpectRefusedLogin(const char* name, std::size_t requests) {
        Type(AccountEdit, "张三 a&b");
        Type(PasswordEdit, "p@ss word");
        ASSERT_TRUE(LoginAndWaitForToast()) << name;
        EXPECT_EQ(m_watch.Toasts().back()->look.caption, "登录失败！") << name;
        EXPECT_EQ(m_service.AccountRequests().size(), requests) << name;
        EXPECT_TRUE(WindowExists(LoginWindow)) << name;
        EXPECT_FALSE(WindowExists(MainWindow)) << name;
        EXPECT_EQ(Content(AccountEdit), "张三 a&b") << name;
        EXPECT_EQ(Content(PasswordEdit), "p@ss word") << name;
    }
};

// The account service's host is a port where nothing listens.
class LoginWithoutServiceTest : public LoginTest {
protected:
    LoginWithoutServiceTest() { setenv("CHENGLAN_MAIN_HOST", host_variables::ClosedPort, 1); }
};

// The stand-in listens on the IPv6 loopback address alone, and the host variables name it so.
class LoginOverIPv6Test : public LoginTest {
protected:
    LoginOverIPv6Test() : LoginTest(LoopbackAddress::IPv6) {}
};

TEST_F(LoginTest, AcceptedLoginOpensMainWindowThenClosesLoginWindowWithoutToast) {
    m_service.SetReply("ok");
    Type(AccountEdit, "demo");
    Type(PasswordEdit, "demo");
    QueueClick(LoginButton);
    ASSERT_TRUE(toolkit_testing::RunUntil([] { return !WindowExists(LoginWindow); }));
    EXPECT_TRUE(WindowExists(MainWindow));
    EXPECT_EQ(m_service.AccountRequests(), std::vector<std::string>{"/yonghu.php?act=login&yonghuming=demo&mima=demo"});
    EXPECT_TRUE(m_watch.Toasts().empty());
    const int mainShown = m_watch.IndexOf("map:MainWindow");
    const int loginGone = m_watch.IndexOf("unmap:LoginWindow");
    ASSERT_GE(mainShown, 0);
    ASSERT_GE(loginGone, 0);
    EXPECT_LT(mainShown, loginGone) << "MainWindow is loaded first, LoginWindow unloaded second";
}

TEST_F(LoginTest, AnyOtherReplyShowsTheToastAndKeepsBothBoxes) {
    struct RefusalCase {
        const char* name;
        const char* reply;
    } cases[] = {
        {"upper case", "OK"}, {"line break after", "ok\r\n"}, {"space before", " ok"}, {"empty body", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        m_service.SetReply(cases[i].reply);
        ExpectRefusedLogin(cases[i].name, i + 1);
    }
}

TEST_F(LoginWithoutServiceTest, NoServiceShowsTheToastAndKeepsBothBoxes) {
    ExpectRefusedLogin("no service", 0);
}

TEST_F(LoginTest, TypedValuesArrivePercentEncodedInTheirPairs) {
    struct EncodingCase {
        const char* name;
        const char* account;
        const char* password;
        const char* target;
    } cases[] = {
        {"space and ampersand", "a b&c", "x=y", "/yonghu.php?act=login&yonghuming=a%20b%26c&mima=x%3Dy"},
        {"Chinese, one group per byte", "张三", "密", "/yonghu.php?act=login&yonghuming=%E5%BC%A0%E4%B8%89&mima=%E5%AF%86"},
        {"empty boxes", "", "", "/yonghu.php?act=login&yonghuming=&mima="},
        {"unreserved bytes kept", "AZaz09-._~", "+/?#%",
         "/yonghu.php?act=login&yonghuming=AZaz09-._~&mima=%2B%2F%3F%23%25"},
    };
    m_service.SetReply("no");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const EncodingCase& c = cases[i];
        Type(AccountEdit, c.account);
        Type(PasswordEdit, c.password);
        ASSERT_TRUE(LoginAndWaitForToast()) << c.name;
        const std::vector<std::string> targets = m_service.AccountRequests();
        ASSERT_EQ(targets.size(), i + 1) << c.name;
        EXPECT_EQ(targets.back(), c.target) << c.name;
        // Whatever was typed, the service reads three pairs.
        const std::string query = targets.back().substr(targets.back().find('?') + 1);
        EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 2) << c.name;
    }
}

TEST_F(LoginTest, ClicksOfTheLoginButtonDuringItsRequestOrToastAreDropped) {
    m_service.SetReply("no");
    // The second click waits in the queue through the request; the third comes during the toast.
    m_watch.onLevel = [this](const window_watch::ToastRecord& toast, const window_watch::Level&) {
        if (&toast == m_watch.Toasts().front().get() && toast.Step() == 10) {
            QueueClick(LoginButton);
        }
    };
    QueueClick(LoginButton);
    QueueClick(LoginButton);
    ASSERT_TRUE(WaitForToasts(1));
    EXPECT_EQ(m_watch.Clicks(LoginButton), 3);
    EXPECT_EQ(m_service.AccountRequests().size(), 1u);
    EXPECT_EQ(m_watch.Toasts().size(), 1u);

    // Once the toast is over, a click is a new login.
    m_watch.onLevel = nullptr;
    ASSERT_TRUE(LoginAndWaitForToast());
    EXPECT_EQ(m_service.AccountRequests().size(), 2u);
}

// A right-button press and release at the view's middle, handled at once.
void RightClick(UnitRef view) {
    GtkWidget* widget = toolkit_testing::UnitWidget(view);
    pointer_events::SendButton(widget, GDK_BUTTON_PRESS, 3);
    pointer_events::SendButton(widget, GDK_BUTTON_RELEASE, 3);
}

bool ContextMenuShown() {
    GtkWidget* menu = toolkit_testing::UnitWidget(ContextMenu);
    return menu != nullptr && gtk_widget_get_mapped(menu);
}

bool HasLoaded(UnitRef view, const std::string& address) {
    auto* widget = WEBKIT_WEB_VIEW(toolkit_testing::UnitWidget(view));
    const char* uri = widget != nullptr ? webkit_web_view_get_uri(widget) : nullptr;
    return uri != nullptr && !webkit_web_view_is_loading(widget) && address == uri;
}

TEST_F(LoginTest, RightClickOnTheAdvertPagePopsUpNoneOfTheProgramsMenus) {
    // The browser's own menu is kept from showing, so only the program's could pop up.
    const auto blockBrowserMenu = [](UnitRef view) {
        g_signal_connect_after(toolkit_testing::UnitWidget(view), "context-menu",
                               G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                              gpointer) -> gboolean { return TRUE; }),
                               nullptr);
    };
    blockBrowserMenu(AdvertView);
    ASSERT_TRUE(toolkit_testing::RunUntil([] { return HasLoaded(AdvertView, AdvertPage()); },
                                          std::chrono::seconds(30)));

    // The player view of a main window pops up the program's menu while its hook is the latest.
    LoadWindow(MainWindow, WindowMode::Ordinary);
    blockBrowserMenu(PlayerView);
    ASSERT_TRUE(toolkit_testing::RunUntil([] { return ContextMenuTarget.menuId == ContextMenu.unitId; },
                                          std::chrono::seconds(30)));
    RightClick(PlayerView);
    ASSERT_TRUE(toolkit_testing::RunUntil(ContextMenuShown));
    gtk_menu_popdown(GTK_MENU(toolkit_testing::UnitWidget(ContextMenu)));
    ASSERT_TRUE(toolkit_testing::RunUntil([] { return !ContextMenuShown(); }));

    // The advert's next page event hooks it with no menu: a right-click there pops up nothing,
    // and neither does one in the player view until its own next page event.
    WriteProperty(AdvertView, TextProperty::Address, AdvertPage());
    ASSERT_TRUE(toolkit_testing::RunUntil([] { return ContextMenuTarget.menuId == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(ContextMenuTarget.menuWindowId, 0u);
    EXPECT_EQ(ContextMenuTarget.hostWindowId, 0u);
    EXPECT_EQ(ContextMenuTarget.hostUnitId, 0u);
    RightClick(AdvertView);
    EXPECT_FALSE(ContextMenuShown());
    RightClick(PlayerView);
    EXPECT_FALSE(ContextMenuShown());
}

// Every request of a session goes to the hosts that the variables name, a bracketed IPv6 address
// among them: the advert's page, the login with its password, the main window's two views, the
// announcement and the parse page all reach the stand-in, which listens on ::1 alone.
TEST_F(LoginOverIPv6Test, EveryRequestReachesTheHostsOnTheIPv6LoopbackAddress) {
    ASSERT_TRUE(m_service.HostAndPort().starts_with("[::1]:"));
    const auto arrived = [this](const char* target) {
        return toolkit_testing::RunUntil([&] { return m_service.CountExactly(target) == 1; },
                                         std::chrono::seconds(30));
    };
    EXPECT_TRUE(arrived("/WangYe_cn.asp?id=6271")) << "the advert's page";

    m_service.SetReply("ok");
    Type(AccountEdit, "demo");
    Type(PasswordEdit, "secret");
    QueueClick(LoginButton);
    ASSERT_TRUE(toolkit_testing::RunUntil([] { return !WindowExists(LoginWindow); }));
    EXPECT_EQ(m_service.AccountRequests(),
              std::vector<std::string>{"/yonghu.php?act=login&yonghuming=demo&mima=secret"});
    EXPECT_TRUE(arrived("/")) << "the home page";
    EXPECT_TRUE(arrived("/1.html")) << "the statistics page";

    m_service.SetAnnouncement("公告");
    toolkit_testing::PressLeftButton(AnnouncementLabel);
    EXPECT_EQ(ReadProperty(AnnouncementLabel, TextProperty::Caption), "公告");
    WriteProperty(AddressEdit, TextProperty::Content, "ed2k://x");
    toolkit_testing::ClickButton(PlayButton);
    EXPECT_TRUE(arrived("/okapi.php")) << "the parse page";

    for (const RecordedRequest& request : m_service.Server().Requests()) {
        EXPECT_EQ(request.Header("Host"), m_service.HostAndPort()) << request.requestLine;
    }
}

}  // namespace
