#include "accounts/login.h"

#include "accounts/account_form.h"
#include "accounts/account_service.h"
#include "accounts/login_window_units.h"
#include "accounts/register_window_units.h"
#include "accounts/toast.h"
#include "core/context_menu.h"
#include "core/main_window_units.h"
#include "platform/toolkit.h"

namespace {

// Set while a login's request and its toast run.
bool loginRunning = false;

}  // namespace

void OnLoginClicked() {
    if (loginRunning) {
        return;
    }
    const RunningFlag running(loginRunning);
    bool accepted = false;
    {
        const SecretText account = ReadTypedSecret(AccountEdit);
        const SecretText password = ReadTypedSecret(PasswordEdit);
        accepted = AskAccountService(LoginAddress(account.View(), password.View()));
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
