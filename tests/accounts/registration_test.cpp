// The registration dialog with real windows under the test display, opened from the login window
// as the user opens it, against a stand-in account service on the loopback interface.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "login_fixture.h"

namespace {

using window_watch::QueueClick;
using window_watch::Soon;

class RegistrationTest : public LoginFixture {
protected:
    // Opens the dialog with the register button and, once it shows, runs the action in it; returns
    // when the dialog has closed.
    static void InRegisterWindow(std::function<void()> action) {
        Soon(std::move(action));
        toolkit_testing::ClickButton(RegisterButton);
    }

    static void FillIn() {
        Type(RegAccountEdit, "新 用户&");
        Type(RegPasswordEdit, "p w");
        Type(RegQqEdit, "12345");
    }

    static constexpr const char* FilledInTarget =
        "/yonghu.php?act=reg&yonghuming=%E6%96%B0%20%E7%94%A8%E6%88%B7%26&mima=p%20w&qq=12345";
};

TEST_F(RegistrationTest, EveryReplyShowsItsToastThenTheDialogCloses) {
    struct ReplyCase {
        const char* name;
        const char* reply;
        const char* toast;
    } cases[] = {{"accepted", "ok", "注册成功！"}, {"refused", "no", "注册失败！"}};
    Type(AccountEdit, "登录名");
    Type(PasswordEdit, "登录密码");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ReplyCase& c = cases[i];
        m_service.SetReply(c.reply);
        bool modal = false;
        InRegisterWindow([&modal] {
            modal = gtk_window_get_modal(GTK_WINDOW(toolkit_testing::UnitWidget(RegisterWindowUnit))) != FALSE;
            FillIn();
            QueueClick(ConfirmButton);
        });
        EXPECT_TRUE(modal) << c.name;
        EXPECT_FALSE(WindowExists(RegisterWindow)) << c.name;
        ASSERT_EQ(m_service.AccountRequests().size(), i + 1) << c.name;
        EXPECT_EQ(m_service.AccountRequests().back(), FilledInTarget) << c.name;
        ASSERT_EQ(m_watch.Toasts().size(), i + 1) << c.name;
        EXPECT_EQ(m_watch.Toasts().back()->look.caption, c.toast) << c.name;
        // The dialog goes once the toast has ended.
        const std::vector<std::string>& log = m_watch.Log();
        const auto last = [&log](const std::string& entry) {
            return std::find(log.rbegin(), log.rend(), entry) - log.rbegin();
        };
        EXPECT_GT(last("unmap:ToastWindow"), last("unmap:RegisterWindow")) << c.name;
        EXPECT_EQ(Content(AccountEdit), "登录名") << c.name;
        EXPECT_EQ(Content(PasswordEdit), "登录密码") << c.name;
    }
}

TEST_F(RegistrationTest, BackClosesWithoutARequestAndTheDialogOpensAgainEmpty) {
    InRegisterWindow([] {
        FillIn();
        QueueClick(BackButton);
    });
    EXPECT_FALSE(WindowExists(RegisterWindow));
    std::vector<std::string> reopened;
    bool passwordHidden = false;
    InRegisterWindow([&] {
        for (UnitRef box : {UnitRef(RegAccountEdit), UnitRef(RegPasswordEdit), UnitRef(RegQqEdit)}) {
            reopened.push_back(Content(box));
        }
        auto* password = GTK_ENTRY(toolkit_testing::UnitWidget(RegPasswordEdit));
        passwordHidden = !gtk_entry_get_visibility(password) && gtk_entry_get_invisible_char(password) == '*';
        QueueClick(BackButton);
    });
    EXPECT_EQ(reopened, (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(passwordHidden) << "every typed character shows as *";
    EXPECT_TRUE(m_service.AccountRequests().empty());
    EXPECT_TRUE(m_watch.Toasts().empty());
}

TEST_F(RegistrationTest, ConfirmClicksDuringTheRequestOrToastAreDroppedAndBackStillCloses) {
    m_service.SetReply("ok");
    // A second confirm click waits through the request; during the toast the back button closes
    // the dialog, which the confirm handler would close again once the toast is over.
    m_watch.onLevel = [this](const window_watch::ToastRecord& toast, const window_watch::Level&) {
        if (&toast != m_watch.Toasts().front().get()) {
            return;
        }
        if (toast.Step() == 5) {
            QueueClick(ConfirmButton);
        }
        if (toast.Step() == 10) {
            QueueClick(BackButton);
        }
    };
    InRegisterWindow([] {
        FillIn();
        QueueClick(ConfirmButton);
        QueueClick(ConfirmButton);
    });
    EXPECT_EQ(m_watch.Clicks(ConfirmButton), 3);
    EXPECT_EQ(m_watch.Clicks(BackButton), 1);
    EXPECT_EQ(m_service.AccountRequests().size(), 1u);
    ASSERT_EQ(m_watch.Toasts().size(), 1u);
    EXPECT_EQ(m_watch.Toasts()[0]->levels.size(), 41u) << "the toast runs on to its end";
    EXPECT_LT(m_watch.IndexOf("unmap:RegisterWindow"), m_watch.IndexOf("unmap:ToastWindow"))
        << "the back button closed the dialog during the toast";
    EXPECT_FALSE(WindowExists(RegisterWindow));
    EXPECT_TRUE(WindowExists(LoginWindow));
}

}  // namespace
