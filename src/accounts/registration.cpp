#include "accounts/registration.h"

#include "accounts/account_form.h"
#include "accounts/account_service.h"
#include "accounts/register_window_units.h"
#include "accounts/toast.h"
#include "platform/toolkit.h"

namespace {

// Set while a registration's request and its toast run.
bool registrationRunning = false;

}  // namespace

void OnRegisterConfirmClicked() {
    if (registrationRunning) {
        return;
    }
    const RunningFlag running(registrationRunning);
    bool accepted = false;
    {
        const SecretText account = ReadTypedSecret(RegAccountEdit);
        const SecretText password = ReadTypedSecret(RegPasswordEdit);
        const SecretText qq = ReadTypedSecret(RegQqEdit);
        accepted = AskAccountService(RegistrationAddress(account.View(), password.View(), qq.View()));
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
