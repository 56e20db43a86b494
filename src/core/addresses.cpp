#include "core/addresses.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "core/host_value.h"

namespace {

// Placeholders under the reserved .invalid domain: without an override the program reaches no
// real third-party host.
constexpr std::string_view DefaultMainHost = "www.chenglan.invalid";
constexpr std::string_view DefaultVideoSiteHost = "video.chenglan.invalid";
constexpr std::string_view DefaultMenuHost = "menu.example.invalid";
constexpr std::string_view DefaultParseHost = "parse.example.invalid";

// A value as the message shows it, on one line whatever it holds: bytes other than printable ASCII,
// the quote and the backslash are written as escapes.
std::string Quoted(std::string_view value) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (unsigned char byte : value) {
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7F) {
            quoted += "\\x";
            quoted += Hex[byte >> 4];
            quoted += Hex[byte & 0xF];
        } else {
            quoted += static_cast<char>(byte);
        }
    }
    return quoted + '"';
}

std::string HostFromEnvironment(const char* variable, std::string_view builtIn) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return std::string(builtIn);
    }
    if (std::optional<std::string> host = ParseHostValue(value)) {
        return *std::move(host);
    }
    // One write, so that the line reaches the terminal whole beside whatever else writes there.
    const std::string line = "chenglan: ignoring " + std::string(variable) + "=" + Quoted(value) +
                             ": expected a host name, a dotted IPv4 address or a bracketed IPv6 address, "
                             "with an optional :port from 1 to 65535; using " + std::string(builtIn) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return std::string(builtIn);
}

struct OutsideHosts {
    std::string main;
    std::string videoSite;
    std::string menu;
    std::string parse;
};

// The hosts of this run, read at the first use of any address and kept: every request of the run
// goes to the same hosts, and a refused value is reported once, not on every request.
const OutsideHosts& HostsOfThisRun() {
    static const OutsideHosts hosts{
        HostFromEnvironment("CHENGLAN_MAIN_HOST", DefaultMainHost),
        HostFromEnvironment("CHENGLAN_VIDEO_SITE_HOST", DefaultVideoSiteHost),
        HostFromEnvironment("CHENGLAN_MENU_HOST", DefaultMenuHost),
        HostFromEnvironment("CHENGLAN_PARSE_HOST", DefaultParseHost),
    };
    return hosts;
}

}  // namespace

std::string MainHost() {
    return HostsOfThisRun().main;
}

std::string VideoSiteHost() {
    return HostsOfThisRun().videoSite;
}

std::string MenuHost() {
    return HostsOfThisRun().menu;
}

std::string ParseHost() {
    return HostsOfThisRun().parse;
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
