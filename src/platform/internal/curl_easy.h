#pragma once
// Private to src/platform: what the libcurl-based HTTP layers share, so both apply the same
// safety settings and limits to every transfer.

#include <curl/curl.h>

#include <memory>

#include "platform/internal/inet_seam.h"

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

// A fresh easy handle, libcurl initialised once per process first; empty when memory ran out.
CurlEasyPtr NewCurlEasy();

// Sets what every transfer of ours has: http and https only, redirects included (callers may
// narrow them further); TLS peers and host names verified; no proxy, whatever the environment
// says; no signals; the connect time-out, the stall limit and the whole-request bound of limits.
void ApplyCommonOptions(CURL* easy, const InternetLimits& limits);

}  // namespace inet_internal
