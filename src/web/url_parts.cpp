#include "web/url_parts.h"

#include "web/byte_search.h"

namespace {

constexpr std::string_view SecureSchemeMarker = "https://";
constexpr std::string_view PlainSchemeMarker = "http://";

// The host text of an address: everything between the scheme marker and the next slash, lower-cased,
// with any user information and port; and the index in the address of the slash that ends it.
struct HostCut {
    std::string text;
    std::size_t slashInAddress = std::string_view::npos;  // npos when the address holds no such slash
};

// The addresses are not parsed by a grammar: they are cut at fixed markers, and what that gives for
// unusual addresses (another scheme, "http://" inside a query, user information) is the behaviour.
HostCut CutHost(std::string_view address) {
    std::string copy = LowerAsciiCopy(address);
    if (copy.empty() || copy.back() != '/') {
        copy.push_back('/');
    }
    std::string_view marker = PlainSchemeMarker;
    std::size_t prefixSize = 0;
    if (copy.starts_with(SecureSchemeMarker)) {
        marker = SecureSchemeMarker;
    } else if (copy.find(PlainSchemeMarker) == std::string::npos) {
        copy.insert(0, PlainSchemeMarker);
        prefixSize = PlainSchemeMarker.size();
    }
    const std::size_t hostBegin = copy.find(marker) + marker.size();
    const std::size_t slash = copy.find('/', hostBegin);
    HostCut cut;
    if (slash == std::string::npos) {
        return cut;  // the marker ends the text: no host
    }
    cut.text = copy.substr(hostBegin, slash - hostBegin);
    if (slash - prefixSize < address.size()) {
        cut.slashInAddress = slash - prefixSize;
    }
    return cut;
}

// The last two dot-separated pieces with the dot between them, that is the text after the
// second-to-last dot; a host of fewer than three pieces stays whole. Empty pieces count like others.
void KeepMainDomain(std::string& host) {
    const std::size_t lastDot = host.rfind('.');
    if (lastDot == std::string::npos || lastDot == 0) {
        return;
    }
    const std::size_t dotBefore = host.rfind('.', lastDot - 1);
    if (dotBefore != std::string::npos) {
        host.erase(0, dotBefore + 1);
    }
}

// Where the colon that begins a port may stand in a host text: anywhere, except in a host that
// begins with a bracketed IPv6 address, whose own colons lie inside the brackets; there only after
// the closing bracket.
std::size_t PortColonFrom(std::string_view host) {
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close != std::string_view::npos) {
            return close + 1;
        }
    }
    return 0;
}

void DropPort(std::string& host) {
    const std::size_t colon = host.find(':', PortColonFrom(host));
    if (colon != std::string::npos) {
        host.resize(colon);
    }
}

// A port written as decimal digits with a value from 1 to 65535; 0 for anything else, so that no
// garbage reaches the connection.
int ParsePort(std::string_view digits) {
    if (digits.empty()) {
        return 0;
    }
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
        if (value > 65535) {
            return 0;
        }
    }
    return value;
}

}  // namespace

std::string UrlHost(std::string_view address, HostScope scope, HostPort port) {
    std::string host = CutHost(address).text;
    if (scope == HostScope::MainDomainOnly) {
        KeepMainDomain(host);
    }
    if (port == HostPort::Drop) {
        DropPort(host);
    }
    return host;
}

int UrlPort(std::string_view address) {
    const std::string host = UrlHost(address, HostScope::Whole, HostPort::Keep);
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos && colon >= PortColonFrom(host)) {
        return ParsePort(std::string_view(host).substr(colon + 1));
    }
    // Read from the address itself: "HTTPS" in capitals counts, and nothing needs to follow it.
    return LowerAsciiCopy(address.substr(0, 5)) == "https" ? 443 : 80;
}

std::string UrlPath(std::string_view address) {
    const HostCut cut = CutHost(address);
    std::string host = cut.text;
    DropPort(host);
    std::size_t slash = std::string_view::npos;
    if (host.empty()) {
        // An empty host would be "found" at the first byte; take the slash that ends the host text.
        slash = cut.slashInAddress;
    } else {
        // The first occurrence anywhere, so a host that is also a letter of the scheme is found
        // inside the scheme.
        const std::size_t hostAt = ByteSearcher(host, MarkerCase::Ignore).FindIn(address);
        if (hostAt != std::string_view::npos) {
            slash = address.find('/', hostAt);
        }
    }
    if (slash == std::string_view::npos) {
        return "/";
    }
    return std::string(address.substr(slash));
}
