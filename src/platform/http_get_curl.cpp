#include "platform/http_get.h"

#include "platform/internal/curl_easy.h"

#include <curl/curl.h>

#include <algorithm>

using namespace inet_internal;

namespace {

constexpr long MaxRedirects = 5;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char got) {
               return wanted == (got >= 'A' && got <= 'Z' ? char(got - 'A' + 'a') : got);
           });
}

// The body as it arrives, up to HttpGetBodyBound bytes.
struct BoundedBody {
    std::string bytes;
    bool full = false;  // the bound was reached and the transfer ended there
};

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
    auto* body = static_cast<BoundedBody*>(context);
    const std::size_t given = size * count;
    const std::size_t taken = std::min(given, HttpGetBodyBound - body->bytes.size());
    body->bytes.append(data, taken);
    if (taken == given) return given;
    // Taking less than curl gave ends the transfer at once, its connection closed: the rest of the
    // body is never received.
    body->full = true;
    return taken;
}

}  // namespace

std::string HttpGet(std::string_view address) {
    const TransferLimits defaults;
    return HttpGet(address, HttpGetLimits{.connect = defaults.connect, .stall = defaults.stall, .whole = defaults.whole});
}

std::string HttpGet(std::string_view address, const HttpGetLimits& limits) {
    // curl would take a scheme-less address for http and stop reading at a zero byte.
    const bool httpAddress = StartsWithIgnoringCase(address, "http://") || StartsWithIgnoringCase(address, "https://");
    if (!httpAddress || address.find('\0') != std::string_view::npos) return {};
    CurlEasyPtr easy = NewCurlEasy();
    if (!easy) return {};

    const std::string url(address);
    BoundedBody body;
    ApplyCommonOptions(easy.get(), {.connect = limits.connect, .stall = limits.stall, .whole = limits.whole});
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, MaxRedirects);
    // An error status ends the transfer before its page is read.
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(easy.get());
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && body.full)) return {};

    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status >= 400 ? std::string{} : std::move(body.bytes);
}
