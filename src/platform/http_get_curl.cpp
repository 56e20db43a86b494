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

size_t AppendBody(char* data, size_t size, size_t count, void* context) {
    static_cast<std::string*>(context)->append(data, size * count);
    return size * count;
}

}  // namespace

std::string HttpGet(std::string_view address) {
    // curl would take a scheme-less address for http and stop reading at a zero byte.
    const bool httpAddress = StartsWithIgnoringCase(address, "http://") || StartsWithIgnoringCase(address, "https://");
    if (!httpAddress || address.find('\0') != std::string_view::npos) return {};
    CurlEasyPtr easy = NewCurlEasy();
    if (!easy) return {};

    const std::string url(address);
    std::string body;
    ApplyCommonOptions(easy.get(), CurrentInternetLimits());
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, MaxRedirects);
    // An error status ends the transfer before its page is read.
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy.get()) != CURLE_OK) return {};

    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status >= 400 ? std::string{} : body;
}
