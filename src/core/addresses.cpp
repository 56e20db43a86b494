#include "core/addresses.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

// Placeholders under the reserved .invalid domain: without an override the program reaches no
// real third-party host.
constexpr std::string_view DefaultMainHost = "www.chenglan.invalid";
constexpr std::string_view DefaultVideoSiteHost = "video.chenglan.invalid";
constexpr std::string_view DefaultMenuHost = "menu.example.invalid";
constexpr std::string_view DefaultParseHost = "parse.example.invalid";

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional port. Anything that
// could reach into the path, query, fragment or user part of an address is refused, so that an
// override changes the host and nothing else.
bool IsHostAndPort(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    for (char c : value) {
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') {
            return false;
        }
    }
    return true;
}

std::string HostFromEnvironment(const char* variable, std::string_view builtIn) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return std::string(builtIn);
    }
    if (!IsHostAndPort(value)) {
        std::cerr << "chenglan: ignoring " << variable << "=\"" << value
                  << "\": expected a host name with an optional :port\n";
        return std::string(builtIn);
    }
    return value;
}

}  // namespace

std::string MainHost() {
    return HostFromEnvironment("CHENGLAN_MAIN_HOST", DefaultMainHost);
}

std::string VideoSiteHost() {
    return HostFromEnvironment("CHENGLAN_VIDEO_SITE_HOST", DefaultVideoSiteHost);
}

std::string MenuHost() {
    return HostFromEnvironment("CHENGLAN_MENU_HOST", DefaultMenuHost);
}

std::string ParseHost() {
    return HostFromEnvironment("CHENGLAN_PARSE_HOST", DefaultParseHost);
}

std::string ParsePagePrefix() {
    return "http://" + ParseHost() + "/okapi.php#!url=";
}

std::string MenuPage() {
    return "http://" + MenuHost() + "/WangYe_cn.asp?id=5743";
}

std::string HomePage() {
    return MainHost();
}

std::string AuthorWebsiteLine() {
    return "作者网站：" + MainHost();
}

std::string StatsPage() {
    return "http://" + VideoSiteHost() + "/1.html";
}

std::string AnnouncementUrl() {
    return "http://" + VideoSiteHost() + "/gonggao.txt";
}

std::string WebsiteAddress() {
    return "http://" + VideoSiteHost();
}

std::string AdvertPage() {
    return "http://" + MenuHost() + "/WangYe_cn.asp?id=6271";
}
