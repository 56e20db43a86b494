#pragma once
// Address parts: host, port and request object of an address, cut at fixed markers.

#include <string>
#include <string_view>

enum class HostScope { Whole, MainDomainOnly };
enum class HostPort { Drop, Keep };

// The host in lower case; MainDomainOnly keeps the last two dot-separated labels, Keep leaves the
// colon and port on it. A host that begins with a bracketed IPv6 address ("[::1]:8080") keeps the
// colons inside its brackets: only a colon after the closing bracket begins a port.
std::string UrlHost(std::string_view address, HostScope scope = HostScope::Whole, HostPort port = HostPort::Drop);

// The port to connect to: the number after the host's last colon (for a bracketed IPv6 address, a
// colon after its closing bracket), else 443 for an address that begins with "https" in any letter
// case and 80 otherwise. 0 when the text after the colon is not a decimal number from 1 to 65535,
// which the connection refuses.
int UrlPort(std::string_view address);

// The path with its query and fragment, as the caller wrote it; always begins with "/".
std::string UrlPath(std::string_view address);
