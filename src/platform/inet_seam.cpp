/*
 * Holds limits for the whole process and an observer pointer in atomics that any thread may read
 * or replace; the limits start at InternetLimits' defaults. Each field is stored on its own, so a
 * reader that runs while a setter does may see old and new fields mixed.
 */
#include "platform/internal/inet_seam.h"

#include <atomic>

namespace inet_internal {

namespace {

constexpr InternetLimits DefaultLimits{};
std::atomic<long long> g_connectMs{DefaultLimits.connect.count()};
std::atomic<long long> g_idleS{DefaultLimits.idle.count()};
std::atomic<long long> g_wholeMs{DefaultLimits.whole.count()};
std::atomic<InternetObserver*> g_observer{nullptr};

}  // namespace

InternetLimits CurrentInternetLimits() {
    return {.connect = std::chrono::milliseconds(g_connectMs.load()),
            .idle = std::chrono::seconds(g_idleS.load()),
            .whole = std::chrono::milliseconds(g_wholeMs.load())};
}

void SetInternetLimits(const InternetLimits& limits) {
    g_connectMs = limits.connect.count();
    g_idleS = limits.idle.count();
    g_wholeMs = limits.whole.count();
}

InternetObserver* CurrentInternetObserver() {
    return g_observer.load(std::memory_order_acquire);
}

// Release pairs with the acquire in CurrentInternetObserver, so a reader sees the observer as it
// was set up before being stored.
void SetInternetObserver(InternetObserver* observer) {
    g_observer.store(observer, std::memory_order_release);
}

}  // namespace inet_internal
