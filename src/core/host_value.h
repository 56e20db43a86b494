#pragma once
// What an environment variable that replaces an outside host may hold: a host with an optional
// port, written so that every reader of an address (the browser engine, the HTTP layer, the
// resolver) reaches the same machine with it.

#include <optional>
#include <string>
#include <string_view>

// The value as the addresses use it, or nothing when it is not a host with an optional ":port".
// The host is a name of letters, digits and hyphens in dot-separated labels whose last label
// begins with a letter, a dotted IPv4 address of four decimal numbers without leading zeros, or an
// IPv6 address in brackets; the port is a decimal number from 1 to 65535. The result is the host in
// lower case, followed by ":" and the port's number when a port was given.
std::optional<std::string> ParseHostValue(std::string_view value);
