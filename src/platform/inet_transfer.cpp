#include "platform/internal/inet_transfer.h"

#include "platform/internal/inet_budget.h"

#include <curl/curl.h>

#include <algorithm>

namespace inet_internal {

namespace {

constexpr int MaxAutomaticRedirects = 10;

// How many body bytes may wait unread before curl is told to hold the transfer (and so stops
// reading from the connection): a caller that reads slowly, or stops reading, costs no more memory
// than this and one piece of curl's, whatever the peer sends.
constexpr std::size_t PendingBound = 64 * 1024;

bool IsInterimStatusLine(std::string_view line) {
    std::size_t space = line.find(' ');
    return space != std::string_view::npos && line.substr(space + 1).starts_with('1');
}

long MillisecondsLeft(const RequestTransfer& transfer) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(transfer.deadline -
                                                                      std::chrono::steady_clock::now())
                    .count());
}

enum class RedirectChoice { Final, Follow, BreakOff };

// What to make of a head that has just become whole: a redirect to follow (kept in the transfer),
// one that the bounds on redirects and time leave no room for, or the final response.
RedirectChoice ChooseRedirect(RequestTransfer& transfer) {
    if (!transfer.followRedirects || !transfer.asked) return RedirectChoice::Final;
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (!IsFollowedRedirectStatus(status)) return RedirectChoice::Final;
    std::optional<std::string> location = LocationOf(transfer.rawHeaders, transfer.url);
    if (!location) return RedirectChoice::Final;
    std::optional<Origin> target = OriginOf(*location);
    if (!target || (transfer.secure && target->scheme != "https")) return RedirectChoice::Final;
    RedirectedVerb request = VerbAfterRedirect(status, transfer.verb);
    // The caller's body is for the origin it asked for.
    if (request.keepsBody && transfer.body && *target != *transfer.asked) return RedirectChoice::Final;
    if (transfer.redirectsFollowed >= MaxAutomaticRedirects || MillisecondsLeft(transfer) <= 0)
        return RedirectChoice::BreakOff;
    transfer.redirect = RedirectHop{.url = std::move(*location), .target = std::move(*target), .request = std::move(request)};
    return RedirectChoice::Follow;
}

// Sends the request that follows the redirect that the latest head asked for, from the same easy
// handle: taken out of the multi handle, which ends what is left of the redirect's own response,
// it comes back with the new address, verb and header lines. False when it could not be set up.
bool FollowRedirect(RequestTransfer& transfer) {
    RedirectHop hop = std::move(*transfer.redirect);
    transfer.redirect.reset();
    CURL* easy = transfer.easy.get();
    curl_multi_remove_handle(transfer.multi.get(), easy);
    transfer.added = false;
    ++transfer.redirectsFollowed;

    transfer.url = std::move(hop.url);
    transfer.verb = std::move(hop.request.verb);
    if (!hop.request.keepsBody) transfer.body.reset();
    transfer.headerList = BuildHeaderList(HeaderLinesFor(transfer.headers, *transfer.asked, hop.target));
    if (!transfer.headerList) return false;
    transfer.currentReferrer = ReferrerFor(transfer.referrer, hop.target);
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList.get());
    curl_easy_setopt(easy, CURLOPT_REFERER,
                     transfer.currentReferrer.empty() ? static_cast<const char*>(nullptr) : transfer.currentReferrer.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, hop.target.scheme == "http" ? transfer.httpProxy.c_str() : "");
    ApplyVerb(easy, transfer.verb, transfer.body);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, MillisecondsLeft(transfer)));
    transfer.added = curl_multi_add_handle(transfer.multi.get(), easy) == CURLM_OK;
    return transfer.added;
}

size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<RequestTransfer*>(context);
    const std::size_t given = size * count;
    // The body of a redirect that is being followed is no part of what the caller reads.
    if (transfer->redirect) return given;
    if (transfer->pendingRead == transfer->pending.size()) {
        transfer->pending.clear();
        transfer->pendingRead = 0;
    }
    if (transfer->Available() >= PendingBound) {
        // curl keeps these bytes and hands them over again once the transfer is resumed.
        transfer->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer->pending.append(data, given);
    return given;
}

// Keeps only the head of the latest response: a redirect or an interim 1xx answer is replaced by
// what follows it. The head ends at its blank line; what curl hands over after it is a chunked
// body's trailer, which no caller asked for. Lines are stored with CR LF whatever ending the server
// used.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<RequestTransfer*>(context);
    if (!transfer->readingHead) return size * count;
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->rawHeaders.clear();
        transfer->headersComplete = false;
        transfer->interimHead = IsInterimStatusLine(line);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    transfer->rawHeaders += line;
    transfer->rawHeaders += "\r\n";
    if (line.empty() && !transfer->interimHead) {
        transfer->headersComplete = true;
        transfer->readingHead = false;
        // Taking less than curl gave ends the transfer here, this head its last.
        if (ChooseRedirect(*transfer) == RedirectChoice::BreakOff) return 0;
    }
    return size * count;
}

// Called before each request of the transfer goes out, the first and each redirect followed: it
// takes a request from the thread's budgets or stops the transfer, and the next response brings a
// head of its own.
int OnRequestStarting(void* context, char* /*remoteIp*/, char* /*localIp*/, int /*remotePort*/, int /*localPort*/) {
    if (!InternetBudgetLedger::TakeRequest()) return CURL_PREREQFUNC_ABORT;
    auto* transfer = static_cast<RequestTransfer*>(context);
    transfer->readingHead = true;
    return CURL_PREREQFUNC_OK;
}

}  // namespace

RequestTransfer::~RequestTransfer() {
    // curl wants the easy handle out of the multi handle before either is cleaned up.
    if (added) curl_multi_remove_handle(multi.get(), easy.get());
    easy.reset();
    multi.reset();
}

void RequestTransfer::WaitForBody() {
    while (!finished && Available() == 0) {
        if (paused) {
            paused = false;
            curl_easy_pause(easy.get(), CURLPAUSE_CONT);
        }
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            finished = failed = true;
            break;
        }
        if (redirect) {
            if (!FollowRedirect(*this)) finished = failed = true;
            continue;
        }
        if (running == 0) {
            int left = 0;
            CURLMsg* message = curl_multi_info_read(multi.get(), &left);
            failed = !message || message->msg != CURLMSG_DONE || message->data.result != CURLE_OK;
            finished = true;
            break;
        }
        if (Available() > 0) break;
        // curl shortens the wait to its own next time-out, so connect and idle limits still apply.
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
}

CurlSlistPtr BuildHeaderList(std::string_view headers) {
    CurlSlistPtr list;
    auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return false;
        list.release();
        list.reset(grown);
        return true;
    };
    // curl sends each entry as it stands, so a bare CR or LF inside one would put a broken line on
    // the wire; both end a line instead, as CR LF does.
    while (!headers.empty()) {
        std::size_t end = headers.find_first_of("\r\n");
        std::string line(headers.substr(0, end));
        headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        // curl reads "Name:" as "drop this header" and "Name;" as "send it empty".
        if (line.back() == ':') line.back() = ';';
        if (!append(line)) return {};
    }
    for (const char* suppressed : {"Expect:", "Accept:", "Content-Type:"}) {
        if (!append(suppressed)) return {};
    }
    return list;
}

void ApplyVerb(CURL* easy, const std::string& verb, const std::optional<std::string>& body) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    if (body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (verb != (body ? "POST" : "GET")) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
}

void ConnectCallbacks(RequestTransfer& transfer) {
    CURL* easy = transfer.easy.get();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestStarting);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
}

}  // namespace inet_internal
