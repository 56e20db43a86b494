#pragma once
// Private to src/platform: the transfer behind a request handle of the WinINet-shaped layer. One
// easy handle driven by a multi handle of its own, so that the body can be handed out piece by
// piece while it arrives; the redirects it follows are sent from the same easy handle, one after
// the other.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/internal/curl_easy.h"
#include "platform/internal/inet_redirect.h"

namespace inet_internal {

// A redirect that the transfer is about to follow.
struct RedirectHop {
    std::string url;
    Origin target;
    RedirectedVerb request;
};

struct RequestTransfer {
    RequestTransfer() = default;
    RequestTransfer(const RequestTransfer&) = delete;
    RequestTransfer& operator=(const RequestTransfer&) = delete;
    ~RequestTransfer();

    // Drives the transfer until body bytes wait to be read or it has ended.
    void WaitForBody();
    std::size_t Available() const { return pending.size() - pendingRead; }

    CurlSlistPtr headerList;
    CurlEasyPtr easy;
    CurlMultiPtr multi;
    bool added = false;
    std::string url;

    // The request as the caller asked for it, which the requests that follow redirects are made of.
    std::string verb;
    std::optional<std::string> body;  // the optional data, kept alive for the whole transfer
    std::string headers;              // the caller's header lines
    std::string referrer;             // the referrer given to HttpOpenRequest, sent as a Referer line
    std::string httpProxy;            // the proxy of plain http addresses; empty: direct
    bool secure = false;              // only https addresses, redirects included
    bool followRedirects = true;
    std::optional<Origin> asked;      // the origin of the address asked for
    std::chrono::steady_clock::time_point deadline;  // the end of the transfer's time, redirects included

    bool sent = false;
    bool finished = false;
    bool failed = false;
    std::string pending;  // body bytes received and not yet read
    std::size_t pendingRead = 0;
    bool paused = false;           // curl holds the body until what is pending has been read
    std::string rawHeaders;        // the latest response's head, CR LF form
    bool headersComplete = false;  // rawHeaders holds a whole final head
    bool readingHead = true;       // false once the final head is whole: trailers may follow the body
    bool interimHead = false;      // rawHeaders is a 1xx head, which the real one replaces
    std::optional<RedirectHop> redirect;  // the redirect that the latest head asked for, to follow
    int redirectsFollowed = 0;
    std::string currentReferrer;  // the referrer of the request on its way, which curl points at
};

// The caller's header lines as curl takes them, followed by entries that keep curl from adding
// headers of its own that the caller did not ask for. Null when memory ran out.
CurlSlistPtr BuildHeaderList(std::string_view headers);

// Sets the verb and the body (none: no body) of the transfer's next request.
void ApplyVerb(CURL* easy, const std::string& verb, const std::optional<std::string>& body);

// Connects curl's callbacks to the transfer: the body into pending, the head into rawHeaders,
// each request taken from the thread's budgets, and redirects chosen as inet.h says.
void ConnectCallbacks(RequestTransfer& transfer);

}  // namespace inet_internal
