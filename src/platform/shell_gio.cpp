#include "platform/shell.h"

#include <gio/gio.h>

#include <string_view>

namespace {

// Whether the address begins with the scheme (whose letters may be of either case) and "://".
bool HasScheme(std::string_view address, std::string_view scheme) {
    if (address.size() < scheme.size() + 3 || address.substr(scheme.size(), 3) != "://") return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (g_ascii_tolower(address[i]) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

bool OpenInBrowser(const std::string& address) {
    // Only web addresses: the default handler of a file: or other address need not be a browser,
    // and may be a program that runs what it is given.
    if (!HasScheme(address, "http") && !HasScheme(address, "https")) return false;
    if (address.find('\0') != std::string::npos) return false;
    g_autoptr(GError) error = nullptr;
    return g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
}
