/*
 * Reads an edit box straight into a SecretText, and asks the service whether it accepted an
 * address.
 */
#include "accounts/account_form.h"

#include "accounts/account_service.h"
#include "web/request.h"

SecretText ReadTypedSecret(UnitRef editBox) {
    return SecretText(ReadProperty(editBox, TextProperty::Content));
}

bool AskAccountService(const SecretText& address) {
    return IsAccepted(FetchPageText(address.View()));
}
