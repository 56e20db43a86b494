// Browser views: WebKit web views with a writable address and a page event.

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/internal/toolkit_browser_gtk.h"

namespace toolkit_gtk {
namespace {

// "scheme://..." with a well-formed scheme.
bool HasAuthorityScheme(std::string_view address) {
    const std::size_t end = address.find("://");
    if (end == std::string_view::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(address[0]))) {
        return false;
    }
    return std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Schemes without "//" that a browser view is asked to open as they stand.
bool HasOpaqueScheme(std::string_view address) {
    static constexpr std::array schemes{"about:", "data:", "blob:", "javascript:", "mailto:"};
    return std::any_of(schemes.begin(), schemes.end(), [address](std::string_view scheme) {
        return address.size() >= scheme.size() &&
               g_ascii_strncasecmp(address.data(), scheme.data(), scheme.size()) == 0;
    });
}

}  // namespace

void LoadAddress(WebKitWebView* view, std::string_view address) {
    std::string uri = ValidUtf8(address);
    if (uri.empty()) {
        uri = "about:blank";
    } else if (!HasAuthorityScheme(uri) && !HasOpaqueScheme(uri)) {
        // A bare host name ("example.com", "example.com/page") is a web address, as a browser
        // control takes it.
        uri = "http://" + uri;
    }
    webkit_web_view_load_uri(view, uri.c_str());
}

std::string CurrentAddress(WebKitWebView* view) {
    const gchar* uri = webkit_web_view_get_uri(view);
    return uri != nullptr ? std::string(uri) : std::string();
}

}  // namespace toolkit_gtk
