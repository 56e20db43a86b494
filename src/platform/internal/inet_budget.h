#pragma once
// Private to src/platform: what the WinINet-shaped layer takes from the request budgets alive on
// the calling thread (see InternetRequestBudget in inet.h).

#include <chrono>
#include <optional>

#include "platform/inet.h"

struct InternetBudgetLedger {
    // Whether every budget of the thread has a request left; true when there is no budget.
    static bool HasRequestLeft();
    // Takes one request from every budget of the thread; false, taking none, when one has none left.
    static bool TakeRequest();
    // The time the budgets of the thread leave from now on; none when there is no budget.
    static std::optional<std::chrono::milliseconds> TimeLeft();
};
