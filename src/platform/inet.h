#pragma once
// An HTTP client in the shape of WinINet: an Internet handle (agent, proxy), a connection handle
// (host, port) and a request handle (verb, object, flags) that is sent once, read from and queried
// for its raw response headers. Constants keep WinINet's names and values so callers read like the
// protocol they follow.
//
// What stands behind the flags is this layer's own: redirects are followed (at most 10) unless
// INTERNET_FLAG_NO_AUTO_REDIRECT, and a request with INTERNET_FLAG_SECURE never follows one to a
// plain http address; there is no cookie store and no cache; TLS certificates are always verified;
// connecting gives up after the connect time-out, and a transfer aborts when it moves less than one
// byte a second during the idle time-out. Every call blocks its thread until it is done; handles are
// not shared between threads.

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

// Opens a connection handle to serverName:serverPort (nothing is sent yet). Empty when the
// Internet handle is empty, the service is not INTERNET_SERVICE_HTTP, the port is not 1-65535 or
// the name is empty or holds bytes that no host name holds (space, "@", ":", "/", "?", "#", ...).
InternetHandle InternetConnect(const InternetHandle& internet, std::string_view serverName, int serverPort,
                               std::string_view userName, std::string_view password, uint32_t service,
                               uint32_t flags, uintptr_t context);

// Opens a request handle for verb on objectName (path, query; spaces, control and non-ASCII bytes
// are sent percent-encoded) with the given INTERNET_FLAG_ values; INTERNET_FLAG_SECURE selects
// https. version "HTTP/1.0" asks for HTTP/1.0, anything else for HTTP/1.1. Empty when the
// connection handle is empty or the verb is empty.
InternetHandle HttpOpenRequest(const InternetHandle& connection, std::string_view verb, std::string_view objectName,
                               std::string_view version, std::string_view referrer, const char* const* acceptTypes,
                               uint32_t flags, uintptr_t context);

// Sends the request once: the header lines (separated by CR LF; a line ending in ":" is sent with
// an empty value) and, when optional is not null, optionalLength bytes of body with a
// Content-Length (a POST always carries one). Returns once the final response has begun to
// arrive; false when no response came (refused, reset, timed out, malformed) or when the handle
// was already sent.
bool HttpSendRequest(const InternetHandle& request, std::string_view headers, const void* optional,
                     std::size_t optionalLength);

// Reads up to bytesToRead body bytes into buffer and sets *bytesRead; *bytesRead 0 with true
// means the body has ended. False (with *bytesRead 0) when the transfer broke off or the handle
// was never sent; bytes that arrived before a break are read first.
bool InternetReadFile(const InternetHandle& request, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead);

// HTTP_QUERY_RAW_HEADERS_CRLF: copies the final response's status line and header lines, each
// ending in CR LF, then the blank line's CR LF, and a terminating zero byte into buffer, and sets
// *bufferLength to the text's length without the zero. When *bufferLength is too small, writes
// nothing, sets *bufferLength to the bytes needed (zero included) and fails. Also fails for any
// other info level or when no complete response header arrived. index is ignored.
bool HttpQueryInfo(const InternetHandle& request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                   uint32_t* index);

// Closes the handle and leaves it empty; false when it was already empty. Handles may be closed
// in any order: a connection or request keeps what it needs of its parent.
bool InternetCloseHandle(InternetHandle& handle);

// How long the layer waits for a connection, and for a transfer that moves less than one byte a
// second, before it gives up. Process-wide; tests shorten them.
struct InternetTimeouts {
    std::chrono::milliseconds connect{30'000};
    std::chrono::seconds idle{30};
};
void SetInternetTimeouts(InternetTimeouts timeouts);

// What the latest calls of this thread passed to the layer, so that tests can observe the
// arguments of a request whose handles are already closed. Recorded only while a test has switched
// recording on: the addresses and header lines may carry what a user typed (the account service
// takes the password in its query), and the program keeps no copy of them after a request.
struct InternetCallTrace {
    std::string agent;        // InternetOpen
    uint32_t accessType = 0;  // InternetOpen
    std::string proxyName;    // InternetOpen
    std::string serverName;   // InternetConnect
    int serverPort = 0;       // InternetConnect
    std::string verb;         // HttpOpenRequest
    std::string objectName;   // HttpOpenRequest
    std::string version;      // HttpOpenRequest
    uint32_t requestFlags = 0;  // HttpOpenRequest
    std::string headers;        // HttpSendRequest
    bool sentOptional = false;  // HttpSendRequest: optional was not null
    std::size_t optionalLength = 0;
};
// Switches the recording of every thread's calls on or off (off: this thread's record is cleared).
// Off unless a test turns it on; the program never does.
void RecordInternetCalls(bool on);
// This thread's record; empty while recording is off.
const InternetCallTrace& LastInternetCalls();

// How many handles of any kind are open in the process right now.
int OpenInternetHandleCount();
