#pragma once
// Private to src/platform: what the libcurl-based HTTP layers share, so both apply the same
// safety settings and limits to every transfer.

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "platform/inet.h"

namespace inet_internal {

struct CurlEasyCloser {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiCloser {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlSlistCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyCloser>;
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiCloser>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistCloser>;

// How long a transfer may wait for its connection, go on moving less than one byte a second, and
// take as a whole before it ends as a broken transfer. The whole-transfer bound keeps a peer that
// trickles its answer from holding the calling thread, which may be the UI thread, for longer than
// a few minutes.
struct TransferLimits {
    std::chrono::milliseconds connect{30'000};
    std::chrono::milliseconds stall{30'000};
    std::chrono::milliseconds whole = InternetTransferTimeBound;
};

// A fresh easy handle, libcurl initialised once per process first; empty when memory ran out.
CurlEasyPtr NewCurlEasy();

// Sets what every transfer of ours has: http and https only, redirects included (callers may
// narrow them further); TLS peers and host names verified; no proxy, whatever the environment
// says; no signals; the connect time-out, the stall limit (in whole seconds, rounded up) and the
// whole-transfer bound of limits.
void ApplyCommonOptions(CURL* easy, const TransferLimits& limits);

}  // namespace inet_internal
