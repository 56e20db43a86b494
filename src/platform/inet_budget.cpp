/*
 * Keeps a chain of request budgets for each thread and checks it for the innermost budget and
 * every budget it is nested in: whether a request is left, taking one from each, and how much time
 * the nearest deadline leaves. Each budget links itself in front when made and unlinks when
 * destroyed, so budgets must end in reverse order of making, on their own thread.
 */
#include "platform/inet.h"

#include "platform/internal/inet_budget.h"

#include <algorithm>

namespace {

// The innermost budget alive on this thread; each budget links to the one it is nested in.
thread_local InternetRequestBudget* t_innermostBudget = nullptr;

}  // namespace

// A negative count is clamped to zero, so such a budget refuses every send.
InternetRequestBudget::InternetRequestBudget(int requests, std::chrono::milliseconds time)
    : m_remaining(std::max(requests, 0)),
      m_deadline(std::chrono::steady_clock::now() + time),
      m_enclosing(t_innermostBudget) {
    t_innermostBudget = this;
}

InternetRequestBudget::~InternetRequestBudget() {
    t_innermostBudget = m_enclosing;
}

int InternetRequestBudget::Remaining() const {
    int remaining = m_remaining;
    for (const InternetRequestBudget* budget = m_enclosing; budget; budget = budget->m_enclosing)
        remaining = std::min(remaining, budget->m_remaining);
    return remaining;
}

bool InternetBudgetLedger::HasRequestLeft() {
    for (const InternetRequestBudget* budget = t_innermostBudget; budget; budget = budget->m_enclosing)
        if (budget->m_remaining <= 0) return false;
    return true;
}

// Every budget is checked before any is decremented, so a refused request leaves all counts
// unchanged.
bool InternetBudgetLedger::TakeRequest() {
    if (!HasRequestLeft()) return false;
    for (InternetRequestBudget* budget = t_innermostBudget; budget; budget = budget->m_enclosing)
        --budget->m_remaining;
    return true;
}

// Empty when no budget is alive; otherwise the nearest deadline wins, e.g. outer 5 s and inner 2 s
// away gives 2 s, and it may be zero or negative once passed.
std::optional<std::chrono::milliseconds> InternetBudgetLedger::TimeLeft() {
    std::optional<std::chrono::milliseconds> left;
    const auto now = std::chrono::steady_clock::now();
    for (const InternetRequestBudget* budget = t_innermostBudget; budget; budget = budget->m_enclosing) {
        auto mine = std::chrono::duration_cast<std::chrono::milliseconds>(budget->m_deadline - now);
        left = left ? std::min(*left, mine) : mine;
    }
    return left;
}
