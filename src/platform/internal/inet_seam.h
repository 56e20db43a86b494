#pragma once
// Private to src/platform: the limits the HTTP layers apply to every transfer, and the one place
// where a watcher of the WinINet-shaped layer can be installed. The program installs none, so all
// the layer does for it is find a null pointer; the testing library installs one to trace calls
// and count handles.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace inet_internal {

// How long a transfer may wait for a connection, move less than one byte a second (the stall
// limit), and take as a whole from its start, redirects included, before it ends as a broken
// transfer. The whole-request bound keeps a peer that trickles its answer from holding the
// calling thread, which may be the UI thread, for longer than a few minutes.
struct InternetLimits {
    std::chrono::milliseconds connect{30'000};
    std::chrono::seconds idle{30};
    std::chrono::milliseconds whole{120'000};
};

// The limits in force; process-wide, read at the start of every transfer.
InternetLimits CurrentInternetLimits();
// Replaces the limits for transfers started from now on.
void SetInternetLimits(const InternetLimits& limits);

// Told of the arguments of every call of the WinINet-shaped layer and of every handle that is
// created or destroyed. Called on the thread that makes the call.
class InternetObserver {
public:
    virtual void Opening(std::string_view agent, uint32_t accessType, std::string_view proxyName) = 0;
    virtual void Connecting(std::string_view serverName, int serverPort) = 0;
    virtual void OpeningRequest(std::string_view verb, std::string_view objectName, std::string_view version,
                                uint32_t flags) = 0;
    virtual void Sending(std::string_view headers, const void* optional, std::size_t optionalLength) = 0;
    virtual void HandleCreated() = 0;
    virtual void HandleDestroyed() = 0;

protected:
    ~InternetObserver() = default;
};

// The installed observer; null unless a test installed one.
InternetObserver* CurrentInternetObserver();
// Installs the observer (null removes it); it must outlive every call that may reach it.
void SetInternetObserver(InternetObserver* observer);

}  // namespace inet_internal
