#pragma once
// An HTTP client in the shape of WinINet: an Internet handle (agent, proxy), a connection handle
// (host, port) and a request handle (verb, object, flags) that is sent once, read from and queried
// for its raw response headers. Constants keep WinINet's names and values so callers read like the
// protocol they follow.
//
// What stands behind the flags is this layer's own: INTERNET_FLAG_SECURE selects https and
// INTERNET_FLAG_NO_AUTO_REDIRECT keeps the layer from following redirects; the other flags are
// taken and change nothing, since there is no cookie store and no cache. TLS certificates are
// always verified. Connecting gives up after 30 seconds, and a transfer breaks off when it moves
// less than one byte a second for 30 seconds (both may be set per handle with InternetSetOption)
// or when 120 seconds have passed since it was sent, redirects included, so that no peer holds the
// calling thread longer. Every call blocks its thread until it is done; handles are not shared
// between threads.
//
// Redirects (301, 302, 303, 307 and 308 with a Location) are followed, at most 10, to http and
// https addresses, and from https only to https. A 303, and a 301 or 302 of a POST, is followed by
// a GET without a body; the other statuses keep the verb and the body. A redirect that would carry
// the body to another origin (scheme, host and port) is not followed. A request that follows a
// redirect to another origin than the address asked for carries the caller's header lines less
// its Cookie and Authorization lines, and its Referer (a Referer line, or the referrer given to
// HttpOpenRequest) as browsers send it by default: whole to the referrer's own origin, cut to that
// origin ("http://host:port/") elsewhere, and none from an https referrer to an http address or
// when it names no http or https address. A redirect that is not followed is the final response.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

inline constexpr uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr uint32_t INTERNET_OPEN_TYPE_PROXY = 3;

inline constexpr uint32_t INTERNET_SERVICE_HTTP = 3;

inline constexpr uint32_t INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr uint32_t INTERNET_FLAG_NEED_FILE = 0x10;
inline constexpr uint32_t INTERNET_FLAG_NO_COOKIES = 0x80000;
inline constexpr uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x200000;
inline constexpr uint32_t INTERNET_FLAG_SECURE = 0x800000;
inline constexpr uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x4000;

inline constexpr uint32_t HTTP_QUERY_RAW_HEADERS_CRLF = 22;

// The longest one transfer of the HTTP layers may take, redirects included.
inline constexpr std::chrono::milliseconds InternetTransferTimeBound{120'000};

inline constexpr uint32_t INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr uint32_t INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

struct InternetObject;
struct InternetObjectCloser {
    void operator()(InternetObject* object) const;
};

// An Internet, connection or request handle. Empty means the open failed. Closed by
// InternetCloseHandle or, at the latest, when it goes out of scope.
using InternetHandle = std::unique_ptr<InternetObject, InternetObjectCloser>;

// Opens an Internet handle. accessType DIRECT ignores proxyName; PROXY takes a WinINet proxy list
// ("http=HOST:PORT", entries separated by spaces or ";", an entry without "scheme=" serving every
// scheme) whose http entry serves plain http addresses, an empty or missing entry meaning direct.
// The environment's proxy settings are never used. Empty on an unknown access type.
InternetHandle InternetOpen(std::string_view agent, uint32_t accessType, std::string_view proxyName,
                            std::string_view proxyBypass, uint32_t flags);

// Opens a connection handle to serverName:serverPort (nothing is sent yet). serverName is a host
// name, an IPv4 address or an IPv6 address in brackets ("[::1]"). Empty when the Internet handle is
// empty, the service is not INTERNET_SERVICE_HTTP, the port is not 1-65535 or the name is empty or
// holds bytes that no host name holds (space, "@", ":" outside brackets, "/", "?", "#", ...).
InternetHandle InternetConnect(const InternetHandle& internet, std::string_view serverName, int serverPort,
                               std::string_view userName, std::string_view password, uint32_t service,
                               uint32_t flags, uintptr_t context);

// Opens a request handle for verb on objectName (path, query) with the given INTERNET_FLAG_ values.
// objectName is the request target byte for byte, dot segments kept, except that spaces, control
// and non-ASCII bytes and the bytes no URL holds as they are (such as "#", which starts no
// fragment here) are sent percent-encoded, and a "/" is put in front when it lacks one.
// INTERNET_FLAG_SECURE selects https. version "HTTP/1.0" asks for HTTP/1.0, anything else for
// HTTP/1.1. Empty when the connection handle is empty or the verb is empty.
InternetHandle HttpOpenRequest(const InternetHandle& connection, std::string_view verb, std::string_view objectName,
                               std::string_view version, std::string_view referrer, const char* const* acceptTypes,
                               uint32_t flags, uintptr_t context);

// Sends the request once: the header lines (separated by CR LF; a line ending in ":" is sent with
// an empty value) and, when optional is not null, optionalLength bytes of body with a
// Content-Length (a POST always carries one). Returns once the final response has begun to
// arrive; false when no response came (refused, reset, timed out, malformed), when the handle
// was already sent, or when a request budget of the thread has no request or time left.
bool HttpSendRequest(const InternetHandle& request, std::string_view headers, const void* optional,
                     std::size_t optionalLength);

// Reads up to bytesToRead body bytes into buffer and sets *bytesRead; *bytesRead 0 with true
// means the body has ended. False (with *bytesRead 0) when the transfer broke off or the handle
// was never sent; bytes that arrived before a break are read first.
bool InternetReadFile(const InternetHandle& request, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead);

// HTTP_QUERY_RAW_HEADERS_CRLF: copies the final response's status line and header lines, each
// ending in CR LF, then the blank line's CR LF, and a terminating zero byte into buffer (the head
// only: never an interim 1xx answer, a redirect followed, or a chunked body's trailer), and sets
// *bufferLength to the text's length without the zero. When *bufferLength is too small, writes
// nothing, sets *bufferLength to the bytes needed (zero included) and fails. Also fails for any
// other info level or when no complete response header arrived. index is ignored.
bool HttpQueryInfo(const InternetHandle& request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                   uint32_t* index);

// Sets a time-out of the handle, in milliseconds as a uint32_t in buffer: CONNECT_TIMEOUT bounds
// connecting (the TLS handshake included), RECEIVE_TIMEOUT the time a transfer may move less than
// one byte a second (counted in whole seconds, rounded up). A handle passes its time-outs on to the
// handles opened from it afterwards, and a request takes those it holds when it is sent. False,
// changing nothing, for an empty handle, another option, a buffer of another length or the value 0.
bool InternetSetOption(const InternetHandle& handle, uint32_t option, const void* buffer, uint32_t bufferLength);

// Closes the handle and leaves it empty; false when it was already empty. Handles may be closed
// in any order: a connection or request keeps what it needs of its parent.
bool InternetCloseHandle(InternetHandle& handle);

// Bounds the requests that the calls of this thread send while it lives, for a caller that chains
// sends (one that re-requests on a redirect itself, say), so that its own bound and the layer's
// redirect bound do not multiply. Every request that goes out, the first of a send and each
// redirect the layer follows, takes one of `requests`; and the bound on a transfer's time runs from
// the budget's start, for all its sends together, rather than from each send: `time`, or less when
// a budget it is nested in leaves less. A send with no request or no time left fails, as one that
// got no response, without connecting; a redirect with no request or time left is not followed:
// the transfer breaks off there, its raw headers those of the redirect. Budgets nest (a request
// takes one from each budget alive on the thread) and are made and ended in the scope of one
// thread, innermost last made, first ended.
class InternetRequestBudget {
public:
    explicit InternetRequestBudget(int requests, std::chrono::milliseconds time = InternetTransferTimeBound);
    ~InternetRequestBudget();
    InternetRequestBudget(const InternetRequestBudget&) = delete;
    InternetRequestBudget& operator=(const InternetRequestBudget&) = delete;

    // How many more requests this thread may send before this budget, or one it is nested in, runs out.
    int Remaining() const;

private:
    friend struct InternetBudgetLedger;
    int m_remaining;
    std::chrono::steady_clock::time_point m_deadline;
    InternetRequestBudget* m_enclosing;
};
