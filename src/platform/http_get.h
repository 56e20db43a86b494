#pragma once
// A plain download: the body of one http or https address.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// The most body bytes a download keeps: far above any text a caller fetches this way. The transfer
// ends there (its connection is closed) and the bytes before it are the body.
inline constexpr std::size_t HttpGetBodyBound = std::size_t(1) << 20;

// How long a download may wait for its connection, go on moving less than one byte a second
// (counted in whole seconds, rounded up), and take as a whole, redirects included.
struct HttpGetLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds stall;
    std::chrono::milliseconds whole;
};

// GETs address and returns the body bytes exactly as they arrived, zero bytes and all, up to
// HttpGetBodyBound of them; empty on any failure. Only addresses that begin with "http://" or
// "https://" (in any letter case) are fetched, and redirects are followed only to such addresses,
// at most 5 of them. Fails on a refused or broken connection, on an HTTP error status (400 and
// above: an error page is never returned), and within the limits it shares with the WinINet-shaped
// layer (inet.h): 30 seconds to connect, a transfer that moves less than one byte a second for 30
// seconds, 120 seconds for the whole request. TLS peers are always verified, the environment's
// proxy settings are never used, and no cookie is stored or sent. Blocks the calling thread until
// done.
std::string HttpGet(std::string_view address);

// HttpGet within the given limits instead.
std::string HttpGet(std::string_view address, const HttpGetLimits& limits);
