#pragma once
// The request engine: one HTTP exchange over the WinINet-shaped layer, with default header lines,
// cookies, an optional proxy, the raw response headers, and permanent redirects followed by the
// engine itself. Runs synchronously on the calling thread and keeps no state between calls.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The agent sent when the extra header lines hold no User-Agent line.
inline constexpr std::string_view DefaultUserAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; TQ8RV; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
    ".NET CLR 3.5.21022)";

// How many HTTP requests one call sends at most, counting its permanent-redirect re-requests and
// every redirect the layer follows for it. The response that would need one more gives the result:
// its body after a permanent redirect of the engine's own, nothing after one the layer was following.
inline constexpr int MaxRequestsPerCall = 10;

// The most body bytes one call keeps; the transfer ends there, its connection closed, and the bytes
// before it are the body. The engine holds the whole body in memory and hands it back in one
// piece, so the bound is what a peer that never ends its answer can cost the program: 16 MiB is
// far above any page, form reply or small file that a caller takes in one piece this way, yet small
// beside the memory of the desktop machines the program runs on.
inline constexpr std::size_t WebRequestBodyBound = std::size_t(16) << 20;

// The most body bytes FetchPageText reads: far above any reply of the account service, and a
// bound on what a hostile or broken service can make it hold.
inline constexpr std::size_t PageTextBound = std::size_t(1) << 20;

// The optional arguments of WebRequest, in their order. A null pointer leaves an in/out argument
// out: the engine then works on a scratch text of its own that starts empty. Whether an argument
// was given matters for cookies and proxy alone.
struct WebRequestArguments {
    int method = 0;                           // 1: POST; other values GET; every value but 0 sends a body
    std::string_view postText{};              // the body as text, when postBytes is empty
    std::string* cookies = nullptr;           // in/out: sent when not empty; given: merged with the reply's
    std::string* returnedCookies = nullptr;   // out: the reply's Set-Cookie items
    std::string* extraHeaders = nullptr;      // in/out: header lines, CR LF between; defaults appended
    std::string* redirectAddress = nullptr;   // in/out: the Location value, else (if empty) the raw headers
    bool noRedirect = false;                  // true: the layer follows no redirect itself
    std::string* postBytes = nullptr;         // in/out: the body; set from postText when empty
    std::optional<std::string> proxy{};       // given: access through "http=" followed by it
    std::string* responseHeaders = nullptr;   // out: the raw response header text
};

// Sends one request to address and returns the response body, up to WebRequestBodyBound bytes;
// empty bytes when the request could not be opened, and whatever arrived when the exchange broke
// off. A response whose status line reads "HTTP/1.1 301 Moved..." is followed by re-requesting the
// Location value followed by the current path, when that address has the scheme, host and port of
// the current one: the path and query of an address never go to another host. The call,
// re-requests included, runs under one InternetRequestBudget of MaxRequestsPerCall requests: it
// sends no more, and the layer's bound on a transfer's time bounds the call as a whole. Never
// throws on outside input.
std::string WebRequest(std::string_view address, WebRequestArguments arguments = {});

// GET of address alone: the body, read up to PageTextBound bytes, as text up to its first zero byte;
// empty on every failure.
std::string FetchPageText(std::string_view address);
