/*
 * Decides redirect details with curl's URL parser: the origin of an address (lowercased scheme and
 * host, port filled in), a head's Location resolved against the request's address, which statuses
 * are followed and with which verb, and which Referer and header lines a redirected request
 * carries. The helpers keep no state; callers compare the Origins from OriginOf to tell whether a
 * hop stays at the origin asked for.
 */
#include "platform/internal/inet_redirect.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace inet_internal {

namespace {

struct CurlUrlCloser {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextCloser {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextCloser>;

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

CurlText UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return nullptr;
    return CurlText(text);
}

long DefaultPort(std::string_view scheme) {
    return scheme == "https" ? 443 : 80;
}

std::string Serialized(const Origin& origin) {
    std::string text = origin.scheme + "://" + origin.host;
    if (origin.port != DefaultPort(origin.scheme)) text += ":" + std::to_string(origin.port);
    return text + "/";
}

// The header name of a line, without the spaces before its colon; empty for a line with no colon.
std::string_view NameOf(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    return name;
}

// Everything after the first colon, trimmed of spaces and tabs at both ends; a line without a
// colon gives an empty value.
std::string_view ValueOf(std::string_view line) {
    std::size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
}

}  // namespace

std::optional<Origin> OriginOf(std::string_view address) {
    // curl takes the address as a C string, where a NUL would cut it short, so such an address
    // gets no origin.
    if (address.find('\0') != std::string_view::npos) return std::nullopt;
    std::unique_ptr<CURLU, CurlUrlCloser> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    CurlText scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    CurlText host = UrlPart(url.get(), CURLUPART_HOST);
    CurlText port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    Origin origin{.scheme = LowerAscii(scheme.get()), .host = LowerAscii(host.get()), .port = std::atol(port.get())};
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    return origin;
}

std::optional<std::string> LocationOf(std::string_view rawHead, std::string_view requestAddress) {
    std::string_view value;
    // Stops at the first Location line whose value is not empty; an empty one is passed over.
    while (value.empty() && !rawHead.empty()) {
        const std::size_t end = rawHead.find("\r\n");
        const std::string_view line = rawHead.substr(0, end);
        rawHead = end == std::string_view::npos ? std::string_view{} : rawHead.substr(end + 2);
        if (LowerAscii(NameOf(line)) == "location") value = ValueOf(line);
    }
    if (value.empty() || value.find('\0') != std::string_view::npos) return std::nullopt;
    std::unique_ptr<CURLU, CurlUrlCloser> url(curl_url());
    // A relative value is resolved against the address the handle holds; spaces and bytes that no
    // address holds are sent percent-encoded, and dot segments are kept, as for the first request.
    const unsigned flags = CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS;
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(requestAddress).c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, std::string(value).c_str(), flags) != CURLUE_OK)
        return std::nullopt;
    CurlText resolved = UrlPart(url.get(), CURLUPART_URL);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

bool IsFollowedRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectedVerb VerbAfterRedirect(long status, std::string_view verb) {
    // A HEAD stays HEAD after a 303, since it asked for no body; any other verb becomes GET.
    if (status == 303) return {.verb = verb == "HEAD" ? "HEAD" : "GET", .keepsBody = false};
    if ((status == 301 || status == 302) && verb == "POST") return {.verb = "GET", .keepsBody = false};
    return {.verb = std::string(verb), .keepsBody = true};
}

std::string ReferrerFor(std::string_view referrer, const Origin& target) {
    const std::optional<Origin> origin = OriginOf(referrer);
    if (!origin || (origin->scheme == "https" && target.scheme != "https")) return {};
    return *origin == target ? std::string(referrer) : Serialized(*origin);
}

std::string HeaderLinesFor(std::string_view headers, const Origin& asked, const Origin& target) {
    std::string kept;
    auto keep = [&kept](std::string_view line) {
        if (!kept.empty()) kept += "\r\n";
        kept += line;
    };
    while (!headers.empty()) {
        // CR and LF each end a line, so a CR LF pair leaves an empty line between them, which the
        // last branch drops.
        const std::size_t end = headers.find_first_of("\r\n");
        const std::string_view line = headers.substr(0, end);
        headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + 1);
        const std::string name = LowerAscii(NameOf(line));
        if (name == "referer") {
            const std::string referrer = ReferrerFor(ValueOf(line), target);
            // The caller's spelling of the name is kept; when ReferrerFor gives nothing the line
            // is dropped.
            if (!referrer.empty()) keep(std::string(NameOf(line)) + ": " + referrer);
        } else if (name == "cookie" || name == "authorization") {
            // Cookie and Authorization lines go only to the origin the caller asked for.
            if (target == asked) keep(line);
        } else if (!line.empty()) {
            keep(line);
        }
    }
    return kept;
}

}  // namespace inet_internal
