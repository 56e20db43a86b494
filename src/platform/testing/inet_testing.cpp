/*
 * Records the WinINet-shaped layer's calls through an observer that is installed during static
 * initialization. The trace of each thread's latest calls is kept per thread, and one count of
 * open handles is kept for the whole process. The accessors hand tests that thread's trace and the
 * count, and the timeouts are passed straight to the layer's limits.
 */
#include "platform/testing/inet_testing.h"

#include <atomic>

namespace inet_testing {

namespace {

// Each thread writes its own copy from the observer callbacks, so LastInternetCalls sees only the
// calling thread's requests.
thread_local InternetCallTrace t_trace;

class CallRecorder final : public inet_internal::InternetObserver {
public:
    void Opening(std::string_view agent, uint32_t accessType, std::string_view proxyName) override {
        // Opening clears the whole trace, so no field of an earlier request carries over into the
        // next one.
        t_trace = InternetCallTrace{};
        t_trace.agent = agent;
        t_trace.accessType = accessType;
        t_trace.proxyName = proxyName;
    }
    void Connecting(std::string_view serverName, int serverPort) override {
        t_trace.serverName = serverName;
        t_trace.serverPort = serverPort;
    }
    void OpeningRequest(std::string_view verb, std::string_view objectName, std::string_view version,
                        uint32_t flags) override {
        t_trace.verb = verb;
        t_trace.objectName = objectName;
        t_trace.version = version;
        t_trace.requestFlags = flags;
    }
    void Sending(std::string_view headers, const void* optional, std::size_t optionalLength) override {
        t_trace.headers = headers;
        t_trace.sentOptional = optional != nullptr;
        t_trace.optionalLength = optionalLength;
    }
    void HandleCreated() override { ++m_openHandles; }
    void HandleDestroyed() override { --m_openHandles; }

    int OpenHandles() const { return m_openHandles.load(); }

private:
    // Atomic because handles are created and destroyed on any thread, while the trace is kept per
    // thread.
    std::atomic<int> m_openHandles{0};
};

// Built before any code runs and never destroyed (nothing to destroy), so calls made while the
// process ends still find it; installed before main, so every handle is counted from the first.
constinit CallRecorder g_recorder;
[[maybe_unused]] const bool g_installed = [] {
    inet_internal::SetInternetObserver(&g_recorder);
    return true;
}();

}  // namespace

void SetInternetTimeouts(InternetTimeouts timeouts) {
    inet_internal::SetInternetLimits(timeouts);
}

const InternetCallTrace& LastInternetCalls() {
    return t_trace;
}

int OpenInternetHandleCount() {
    return g_recorder.OpenHandles();
}

}  // namespace inet_testing
