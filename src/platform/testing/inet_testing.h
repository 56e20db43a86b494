#pragma once
// For tests only: shorter limits for the HTTP layers, and what the WinINet-shaped layer was asked to
// do, so that tests can observe the arguments of a request whose handles are already closed and
// that no handle outlives its call. Linking this library is what turns the watching on; the program
// never links it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/internal/inet_seam.h"

namespace inet_testing {

// The limits of the HTTP layers (connect time-out, stall limit, whole-request bound), with the
// program's defaults.
using InternetTimeouts = inet_internal::InternetLimits;
// Replaces the limits for transfers started from now on, in every thread.
void SetInternetTimeouts(InternetTimeouts timeouts);

// What the latest calls of this thread passed to the layer.
struct InternetCallTrace {
    std::string agent;        // InternetOpen
    uint32_t accessType = 0;  // InternetOpen
    std::string proxyName;    // InternetOpen
    std::string serverName;   // InternetConnect
    int serverPort = 0;       // InternetConnect
    std::string verb;         // HttpOpenRequest
    std::string objectName;   // HttpOpenRequest
    std::string version;      // HttpOpenRequest
    uint32_t requestFlags = 0;  // HttpOpenRequest
    std::string headers;        // HttpSendRequest
    bool sentOptional = false;  // HttpSendRequest: optional was not null
    std::size_t optionalLength = 0;
};
// The trace of this thread; an InternetOpen starts it afresh.
const InternetCallTrace& LastInternetCalls();

// How many handles of any kind are open in the process right now.
int OpenInternetHandleCount();

}  // namespace inet_testing
