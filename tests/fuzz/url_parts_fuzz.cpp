// UrlHost, UrlPort and UrlPath against a plain model of their steps, on any address.

#include "fuzz_check.h"
#include "web/markers.h"
#include "web/url_parts.h"

#include <vector>

namespace {

// Folds each byte with FoldForModel, so the result has exactly as many bytes as the input.
std::string Lower(std::string_view text) {
    std::string lower;
    for (char c : text) {
        lower.push_back(FoldForModel(c));
    }
    return lower;
}

std::string ModelHostText(std::string_view address) {
    std::string copy = Lower(address);
    if (copy.empty() || copy.back() != '/') {
        copy += '/';
    }
    std::string marker = "http://";
    if (copy.substr(0, 8) == "https://") {
        marker = "https://";
    } else if (copy.find("http://") == std::string::npos) {
        copy = "http://" + copy;
    }
    return TextBetween(copy, marker, "/");
}

// Splits on every dot and keeps the last two pieces. So "a.b.example.com:8080" gives
// "example.com:8080", while a host without a dot, or an empty one, comes back unchanged.
std::string ModelMainDomain(const std::string& host) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = host.find('.', from);
        pieces.push_back(host.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) {
            break;
        }
        from = dot + 1;
    }
    if (host.empty() || pieces.size() < 2) {
        return host;
    }
    return pieces[pieces.size() - 2] + "." + pieces.back();
}

// Where a port's colon may begin: after the closing bracket of a host that begins with one.
std::size_t ModelPortFrom(const std::string& host) {
    // Colons inside brackets are passed over. For "[::1]:8080" the bracket closes at index 4, so
    // the search for a port colon starts at 5.
    const std::size_t close = host.find(']');
    return host.starts_with('[') && close != std::string::npos ? close + 1 : 0;
}

std::string ModelDropPort(const std::string& host) {
    return host.substr(0, host.find(':', ModelPortFrom(host)));
}

// The port follows the last colon outside brackets. Without such a colon, the address's own scheme
// decides: 443 when it begins with "https" in any case, otherwise 80. A colon with no digits after
// it, or with any non-digit, gives 0.
int ModelPort(std::string_view address, const std::string& hostWithPort) {
    const std::size_t colon = hostWithPort.rfind(':');
    if (colon == std::string::npos || colon < ModelPortFrom(hostWithPort)) {
        return Lower(address.substr(0, 5)) == "https" ? 443 : 80;
    }
    std::string digits = hostWithPort.substr(colon + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    // Leading zeros go first, so "00080" gives 80 and a long run of zeros never counts toward the
    // five-digit limit; nothing left, as in "000", gives 0.
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.size() > 5) {
        return 0;
    }
    const int value = digits.empty() ? 0 : std::stoi(digits);
    return value <= 65535 ? value : 0;
}

// The path comes from the address as given, not lower-cased. It begins at the first slash at or
// after the host; when no slash follows, the path is "/".
std::string ModelPath(std::string_view address, const std::string& host) {
    std::size_t slash = std::string_view::npos;
    if (!host.empty()) {
        const std::size_t hostAt = NaiveFind(address, host, 0, true);
        // The host is derived from this address, so a case-insensitive search must find it.
        FUZZ_CHECK(hostAt != std::string_view::npos);
        slash = address.find('/', hostAt);
    } else {
        // An empty host: the path begins at the slash that ends the (empty) host text.
        const std::string lower = Lower(address);
        std::size_t hostBegin = 0;
        if (lower.starts_with("https://")) {
            hostBegin = 8;
        } else if (const std::size_t at = lower.find("http://"); at != std::string::npos) {
            hostBegin = at + 7;
        }
        slash = address.find('/', hostBegin);
    }
    return slash == std::string_view::npos ? "/" : std::string(address.substr(slash));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view address(reinterpret_cast<const char*>(data), size);

    const std::string host = UrlHost(address);
    const std::string hostWithPort = UrlHost(address, HostScope::Whole, HostPort::Keep);
    const std::string mainDomain = UrlHost(address, HostScope::MainDomainOnly);
    const std::string mainDomainWithPort = UrlHost(address, HostScope::MainDomainOnly, HostPort::Keep);
    const int port = UrlPort(address);
    const std::string path = UrlPath(address);

    const std::string modelHostWithPort = ModelHostText(address);
    FUZZ_CHECK(hostWithPort == modelHostWithPort);
    FUZZ_CHECK(host == ModelDropPort(modelHostWithPort));
    FUZZ_CHECK(mainDomainWithPort == ModelMainDomain(modelHostWithPort));
    FUZZ_CHECK(mainDomain == ModelDropPort(ModelMainDomain(modelHostWithPort)));
    FUZZ_CHECK(port == ModelPort(address, modelHostWithPort));
    // The path model takes the real host rather than the model's, so this check relies on the host
    // checks above holding.
    FUZZ_CHECK(path == ModelPath(address, host));

    FUZZ_CHECK(hostWithPort.find_first_of("/ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
    FUZZ_CHECK(host.find(':', ModelPortFrom(host)) == std::string::npos && hostWithPort.starts_with(host));
    FUZZ_CHECK(hostWithPort.ends_with(mainDomainWithPort) && mainDomainWithPort.starts_with(mainDomain));
    FUZZ_CHECK(port >= 0 && port <= 65535);
    // The path is either the "/" that stands for no path or a tail of the address itself.
    FUZZ_CHECK(path.starts_with('/') && (path == "/" || address.ends_with(path)));
    return 0;
}
