#include "web/url_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the three routines give for one address: the host in its four forms, the port and the path.
struct AddressCase {
    const char* name;
    std::string address;
    std::string host;
    std::string hostWithPort;
    std::string mainDomain;
    std::string mainDomainWithPort;
    int port;
    std::string path;
};

const AddressCase AddressCases[] = {
    {"secure scheme in capitals, three labels, port, path, query, fragment",
     "HTTPS://Www.Example.COM:81/Dir/Page.PHP?Key=Val#Top", "www.example.com", "www.example.com:81",
     "example.com", "example.com:81", 81, "/Dir/Page.PHP?Key=Val#Top"},
    {"secure scheme without a port", "HTTPS://Www.Example.COM/Dir/Page.PHP?Key=Val#Top", "www.example.com",
     "www.example.com", "example.com", "example.com", 443, "/Dir/Page.PHP?Key=Val#Top"},
    {"plain scheme without a port", "HTTP://Www.Example.COM/Dir/Page.PHP?Key=Val#Top", "www.example.com",
     "www.example.com", "example.com", "example.com", 80, "/Dir/Page.PHP?Key=Val#Top"},
    {"no scheme", "www.example.com/dir/page.html", "www.example.com", "www.example.com", "example.com",
     "example.com", 80, "/dir/page.html"},
    {"host alone", "Example.com", "example.com", "example.com", "example.com", "example.com", 80, "/"},
    {"query without a slash", "http://example.com?q=1", "example.com?q=1", "example.com?q=1",
     "example.com?q=1", "example.com?q=1", 80, "/"},
    {"query holding a slash", "http://example.com?next=/home", "example.com?next=", "example.com?next=",
     "example.com?next=", "example.com?next=", 80, "/home"},
    {"user information without a port", "http://user:secret@example.com/inbox", "user",
     "user:secret@example.com", "user", "user:secret@example.com", 0, "/inbox"},
    {"user information with a port", "http://user:secret@example.com:8080/inbox", "user",
     "user:secret@example.com:8080", "user", "user:secret@example.com:8080", 8080, "/inbox"},
    {"FTP address", "ftp://files.example.org/pub/readme.txt", "ftp", "ftp:", "ftp", "ftp:", 0,
     "//files.example.org/pub/readme.txt"},
    {"http:// inside the query behind another scheme",
     "ftp://mirror.example.org/get?from=http://Source.Example.net/file", "source.example.net",
     "source.example.net", "example.net", "example.net", 80, "/file"},
    {"http:// inside the query behind no scheme", "example.org/go?to=http://target.example.com",
     "target.example.com", "target.example.com", "example.com", "example.com", 80, "/"},
    {"one-letter host found inside the scheme", "http://h/index.html", "h", "h", "h", "h", 80, "//h/index.html"},
    {"numeric IPv4 address", "http://192.168.1.20:8080/x", "192.168.1.20", "192.168.1.20:8080", "1.20",
     "1.20:8080", 8080, "/x"},
    {"host without a dot, slash right after it", "http://localhost/", "localhost", "localhost", "localhost",
     "localhost", 80, "/"},
    {"secure port for anything beginning with https", "httpsfoo.com/x", "httpsfoo.com", "httpsfoo.com",
     "httpsfoo.com", "httpsfoo.com", 443, "/x"},
    {"empty address", "", "", "", "", "", 80, "/"},
    {"scheme alone", "http://", "", "", "", "", 80, "/"},
    {"empty host before a slash", "http:///Dir", "", "", "", "", 80, "/Dir"},
    {"empty host with a port", "http://:81/Dir", "", ":81", "", ":81", 81, "/Dir"},
    {"empty host with a port, no scheme", ":81/Dir", "", ":81", "", ":81", 81, "/Dir"},
    {"dot at the end of the host", "http://www.example.com./", "www.example.com.", "www.example.com.", "com.",
     "com.", 80, "/"},
    {"two dots in a row", "http://a..b/", "a..b", "a..b", ".b", ".b", 80, "/"},
    {"dot at the start of the host", "http://.b/", ".b", ".b", ".b", ".b", 80, "/"},
    {"bracketed IPv6 address with a port", "http://[::1]:8080/Dir?q", "[::1]", "[::1]:8080", "[::1]",
     "[::1]:8080", 8080, "/Dir?q"},
    {"bracketed IPv6 address without a port", "http://[2001:DB8::1]/x", "[2001:db8::1]", "[2001:db8::1]",
     "[2001:db8::1]", "[2001:db8::1]", 80, "/x"},
    {"bracketed IPv6 address, secure scheme", "https://[::1]", "[::1]", "[::1]", "[::1]", "[::1]", 443, "/"},
    {"bracketed IPv6 address with an IPv4 tail", "http://[::ffff:10.0.0.1]:81/", "[::ffff:10.0.0.1]",
     "[::ffff:10.0.0.1]:81", "0.1]", "0.1]:81", 81, "/"},
    {"user information before a bracketed address", "http://u:p@[::1]:81/x", "u", "u:p@[::1]:81", "u",
     "u:p@[::1]:81", 81, "/x"},
    {"bracket never closed", "http://[::1/x", "[", "[::1", "[", "[::1", 1, "/x"},
};

TEST(UrlPartsTest, TakesAddressesApart) {
    for (const auto& c : AddressCases) {
        EXPECT_EQ(UrlHost(c.address), c.host) << c.name;
        EXPECT_EQ(UrlHost(c.address, HostScope::Whole, HostPort::Keep), c.hostWithPort) << c.name;
        EXPECT_EQ(UrlHost(c.address, HostScope::MainDomainOnly), c.mainDomain) << c.name;
        EXPECT_EQ(UrlHost(c.address, HostScope::MainDomainOnly, HostPort::Keep), c.mainDomainWithPort) << c.name;
        EXPECT_EQ(UrlPort(c.address), c.port) << c.name;
        EXPECT_EQ(UrlPath(c.address), c.path) << c.name;
    }
}

struct PortCase {
    const char* address;
    int port;
};

TEST(UrlPartsTest, PortIsADecimalNumberFrom1To65535OrZero) {
    const PortCase cases[] = {
        {"http://example.com:1/", 1},       {"http://example.com:65535/", 65535},
        {"http://example.com:00081/", 81},  {"http://example.com:0/", 0},
        {"http://example.com:65536/", 0},   {"http://example.com:99999999999999999999/", 0},
        {"http://example.com:/", 0},        {"http://example.com:8o/", 0},
        {"http://example.com:-81/", 0},     {"http://example.com:+81/", 0},
        {"http://example.com: 81/", 0},     {"http://a:1:2/", 2},
        {"http://[::1]:/", 0},              {"http://[::1]:65536/", 0},
        {"http://[::1]x/", 80},             {"http://[::1]:1:2/", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlPort(c.address), c.port) << c.address;
    }
}

}  // namespace
