#pragma once
// What the login window and the registration dialog share: reading a typed value as a secret,
// asking the account service, and the flag that drops a second click on a button whose request or
// toast is still running.

#include "accounts/secret_text.h"
#include "platform/toolkit.h"

// The content of the edit box, taken as a secret; the toolkit's own copy is left to the box.
SecretText ReadTypedSecret(UnitRef editBox);

// Sends the request of the address and tells whether the service accepted it. Blocks the calling
// thread; the address goes nowhere but to the request.
bool AskAccountService(const SecretText& address);

// Marks one handler as running for as long as it lives: the flag is set on construction and
// cleared on destruction, whatever way the handler leaves.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_flag;
};
