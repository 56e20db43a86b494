#include "accounts/login.h"

#include <string>

#include "accounts/account_service.h"
#include "accounts/login_window_units.h"
#include "accounts/register_window_units.h"
#include "accounts/secret_text.h"
#include "accounts/toast.h"
#include "core/context_menu.h"
#include "core/main_window_units.h"
#include "platform/toolkit.h"
#include "web/request.h"

namespace {

// Set while a login's request and its toast run, and while a registration's do.
bool loginRunning = false;
bool registrationRunning = false;

// Marks one handler as running for as long as it lives.
class Running {
public:
    explicit Running(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Running() { m_flag = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& m_flag;
};

SecretText Typed(UnitRef editBox) {
    return SecretText(ReadProperty(editBox, TextProperty::Content));
}

// Sends the request and tells whether the service accepted it. The address and the typed values
// it was built from are wiped when the request is over.
bool AskService(const SecretText& address) {
    return IsAccepted(FetchPageText(address.View()));
}

}  // namespace

void OnLoginClicked() {
    if (loginRunning) {
        return;
    }
    const Running running(loginRunning);
    bool accepted = false;
    {
        const SecretText account = Typed(AccountEdit);
        const SecretText password = Typed(PasswordEdit);
        accepted = AskService(LoginAddress(account.View(), password.View()));
    }
    if (accepted) {
        // No event is handled between the reply and here, so both windows are as the click left them.
        LoadWindow(MainWindow, WindowMode::Ordinary);
        UnloadWindow(LoginWindow);
        return;
    }
    ShowToast(LoginRefusedText);
}

void OnRegisterClicked() {
    LoadWindow(RegisterWindow, WindowMode::Dialog);
}

void OnLoginPageLoaded() {
    HookBrowserContextMenu(GetWindowHandle(AdvertView));
}

void OnRegisterConfirmClicked() {
    if (registrationRunning) {
        return;
    }
    const Running running(registrationRunning);
    bool accepted = false;
    {
        const SecretText account = Typed(RegAccountEdit);
        const SecretText password = Typed(RegPasswordEdit);
        const SecretText qq = Typed(RegQqEdit);
        accepted = AskService(RegistrationAddress(account.View(), password.View(), qq.View()));
    }
    ShowToast(accepted ? RegisteredText : RegistrationRefusedText);
    // A handler run during the toast may have closed the dialog already (its back button); closing
    // a window that is not open does nothing. No other dialog can be open by now: one opened during
    // the toast is modal and has closed before the toast could go on.
    UnloadWindow(RegisterWindow);
}

void OnRegisterBackClicked() {
    UnloadWindow(RegisterWindow);
}

void OnRegisterWindowCreated() {}
