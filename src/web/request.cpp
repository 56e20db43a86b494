#include "web/request.h"

#include "platform/inet.h"
#include "web/byte_search.h"
#include "web/cookies.h"
#include "web/markers.h"
#include "web/url_parts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t ReadBufferSize = 1024;
constexpr uint32_t HeaderBufferSize = 5000;

// The engine's arguments with every left-out in/out text replaced by a scratch text of the call,
// so the steps below, and a re-request, read and write them alike.
struct RequestState {
    int method;
    std::string_view postText;
    std::string& cookies;
    bool cookiesGiven;
    std::string& returnedCookies;
    std::string& extraHeaders;
    std::string& redirectAddress;
    bool noRedirect;
    std::string& postBytes;
    const std::optional<std::string>& proxy;
    std::string& responseHeaders;
    std::size_t bodyBound;
};

// Default header lines: each is appended when extraHeaders lacks its marker (letter case
// respected); the Referer line also carries the address.
struct DefaultHeaderLine {
    std::string_view marker;
    std::string_view line;
};
constexpr DefaultHeaderLine DefaultHeaderLines[] = {
    {"Referer:", "Referer: "},
    {"Accept:", "Accept: */*"},
    {"Accept-Language:", "Accept-Language: zh-cn"},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded"},
};

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The value of the first User-Agent line (marker found in any letter case) up to the next CR LF,
// trimmed; DefaultUserAgent when there is no such line.
std::string ChooseAgent(std::string_view extraHeaders) {
    static const ByteSearcher marker("User-Agent:", MarkerCase::Ignore);
    std::size_t found = marker.FindIn(extraHeaders);
    if (found == std::string_view::npos) return std::string(DefaultUserAgent);
    std::string_view rest = extraHeaders.substr(found + marker.NeedleSize());
    return std::string(TrimSpaces(rest.substr(0, rest.find("\r\n"))));
}

bool BeginsWithHttps(std::string_view address) {
    return LowerAsciiCopy(address.substr(0, 5)) == "https";
}

uint32_t RequestFlags(std::string_view address, bool cookiesGiven, bool noRedirect) {
    uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    if (cookiesGiven) flags |= INTERNET_FLAG_NO_COOKIES;
    if (noRedirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    flags |= BeginsWithHttps(address) ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    return flags;
}

void AppendDefaultHeaderLines(std::string& extraHeaders, std::string_view address, std::string_view cookies) {
    for (const DefaultHeaderLine& row : DefaultHeaderLines) {
        if (extraHeaders.find(row.marker) != std::string::npos) continue;
        if (!extraHeaders.empty()) extraHeaders += "\r\n";
        extraHeaders += row.line;
        if (row.marker == "Referer:") extraHeaders += address;
    }
    // Sent whenever there are cookies, even beside a Cookie line the caller wrote.
    if (!cookies.empty()) {
        extraHeaders += "\r\nCookie: ";
        extraHeaders += cookies;
    }
}

// The body up to its end or up to bound bytes, whichever comes first. Reading stops at the bound,
// and closing the request handle then ends the transfer: the rest is never received.
std::string ReadBody(const InternetHandle& request, std::size_t bound) {
    std::string body;
    char buffer[ReadBufferSize];
    while (body.size() < bound) {
        const auto wanted = uint32_t(std::min<std::size_t>(ReadBufferSize, bound - body.size()));
        uint32_t bytesRead = 0;
        if (!InternetReadFile(request, buffer, wanted, &bytesRead) || bytesRead == 0) break;
        body.append(buffer, bytesRead);
    }
    return body;
}

// The raw header text when it fits the 5000-byte buffer with its zero byte; else 5000 spaces.
std::string QueryRawHeaders(const InternetHandle& request) {
    std::string headers(HeaderBufferSize, ' ');
    uint32_t length = HeaderBufferSize;
    HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &length, nullptr);
    headers.resize(strnlen(headers.data(), HeaderBufferSize));
    return headers;
}

// Location lines set redirectAddress (the last one wins); Set-Cookie lines give their
// name=value items to returnedCookies, joined by "; ".
void ScanResponseHeaders(std::string_view responseHeaders, std::string& redirectAddress,
                         std::string& returnedCookies) {
    static const ByteSearcher setCookieMarker("Set-Cookie:", MarkerCase::Ignore);
    returnedCookies.clear();
    while (!responseHeaders.empty()) {
        std::size_t end = responseHeaders.find("\r\n");
        std::string_view line = responseHeaders.substr(0, end);
        responseHeaders = end == std::string_view::npos ? std::string_view{} : responseHeaders.substr(end + 2);
        if (line.find("Location:") != std::string_view::npos) redirectAddress = HeaderValue(line);
        if (line.find("Set-Cookie") != std::string_view::npos) {
            // A line without the "Set-Cookie:" marker itself (Set-Cookie2) holds no item of ours.
            std::size_t found = setCookieMarker.FindIn(line);
            if (found == std::string_view::npos) continue;
            std::string_view item = line.substr(found + setCookieMarker.NeedleSize());
            returnedCookies += TrimSpaces(item.substr(0, item.find(';')));
            returnedCookies += "; ";
        }
    }
    if (!returnedCookies.empty()) returnedCookies.resize(returnedCookies.size() - 2);
}

// Opens the three handles, sends, reads the body and the raw headers, and closes the handles.
// Returns false, with nothing written, when a handle did not open.
bool Exchange(std::string_view address, RequestState& state, std::string& body) {
    const std::string verb = state.method == 1 ? "POST" : "GET";
    const std::string agent = ChooseAgent(state.extraHeaders);

    InternetHandle internet =
        state.proxy ? InternetOpen(agent, INTERNET_OPEN_TYPE_PROXY, "http=" + *state.proxy, "", 0)
                    : InternetOpen(agent, INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    if (!internet) return false;
    InternetHandle connection =
        InternetConnect(internet, UrlHost(address), UrlPort(address), "", "", INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection) {
        InternetCloseHandle(internet);
        return false;
    }
    const uint32_t flags = RequestFlags(address, state.cookiesGiven, state.noRedirect);
    InternetHandle request =
        HttpOpenRequest(connection, verb, UrlPath(address), "HTTP/1.1", "", nullptr, flags, 0);
    if (!request) {
        InternetCloseHandle(connection);
        InternetCloseHandle(internet);
        return false;
    }

    AppendDefaultHeaderLines(state.extraHeaders, address, state.cookies);
    if (state.method == 0) {
        HttpSendRequest(request, state.extraHeaders, nullptr, 0);
    } else {
        if (state.postBytes.empty()) state.postBytes = state.postText;
        HttpSendRequest(request, state.extraHeaders, state.postBytes.data(), state.postBytes.size());
    }
    body = ReadBody(request, state.bodyBound);
    state.responseHeaders = QueryRawHeaders(request);

    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    return true;
}

// Whether a request to next goes where one to current goes: the same scheme, as the secure flag
// reads it, the same host and the same port.
bool SameDestination(std::string_view current, std::string_view next) {
    return BeginsWithHttps(current) == BeginsWithHttps(next) && UrlHost(current) == UrlHost(next) &&
           UrlPort(current) == UrlPort(next);
}

std::string Request(std::string_view address, RequestState& state, const InternetRequestBudget& budget) {
    std::string body;
    if (!Exchange(address, state, body)) return {};

    ScanResponseHeaders(state.responseHeaders, state.redirectAddress, state.returnedCookies);
    if (state.cookiesGiven) MergeCookies(state.cookies, state.returnedCookies);
    if (state.redirectAddress.empty()) state.redirectAddress = state.responseHeaders;

    // A permanent redirect is followed here even when the layer was told to follow none. A chain
    // that used up the call's requests ends with this response's body, so a looping server cannot
    // hang the UI. The new address carries the current path and query, which may hold what the
    // user typed: one on another host ends the call with this response instead.
    if (TextBetween(state.responseHeaders, "HTTP/1.1 ", " Moved") == "301" && budget.Remaining() > 0) {
        std::string newAddress = state.redirectAddress + UrlPath(address);
        if (SameDestination(address, newAddress)) {
            state.redirectAddress.clear();
            return Request(newAddress, state, budget);
        }
    }
    return body;
}

// WebRequest with the given bound on the body.
std::string BoundedWebRequest(std::string_view address, const WebRequestArguments& arguments, std::size_t bodyBound) {
    std::string scratch[6];
    auto givenOr = [](std::string* given, std::string& scratchText) -> std::string& {
        return given ? *given : scratchText;
    };
    RequestState state{
        .method = arguments.method,
        .postText = arguments.postText,
        .cookies = givenOr(arguments.cookies, scratch[0]),
        .cookiesGiven = arguments.cookies != nullptr,
        .returnedCookies = givenOr(arguments.returnedCookies, scratch[1]),
        .extraHeaders = givenOr(arguments.extraHeaders, scratch[2]),
        .redirectAddress = givenOr(arguments.redirectAddress, scratch[3]),
        .noRedirect = arguments.noRedirect,
        .postBytes = givenOr(arguments.postBytes, scratch[4]),
        .proxy = arguments.proxy,
        .responseHeaders = givenOr(arguments.responseHeaders, scratch[5]),
        .bodyBound = bodyBound,
    };
    const InternetRequestBudget budget(MaxRequestsPerCall);
    return Request(address, state, budget);
}

}  // namespace

std::string WebRequest(std::string_view address, WebRequestArguments arguments) {
    return BoundedWebRequest(address, arguments, WebRequestBodyBound);
}

std::string FetchPageText(std::string_view address) {
    std::string body = BoundedWebRequest(address, {}, PageTextBound);
    body.resize(std::min(body.size(), body.find('\0')));
    return body;
}
