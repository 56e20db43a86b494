/*
 * Tests how the program builds its addresses from its host variables, and which host values
 * ParseHostValue accepts. RunWith runs the program's address functions in a child process with a
 * chosen set of variables. Each run's output is compared with a list built by AddressesOn from
 * four hosts. What the run wrote to standard error is compared with Refusal lines. ParseHostValue
 * is also checked directly, row by row, against ValueCases.
 */
#include "core/addresses.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/host_value.h"
#include "support/child_process.h"
#include "support/host_variables.h"

namespace {

using Variables = std::vector<std::pair<const char*, std::string>>;

// What one run of the program made of its host variables: every address it uses, one per line, and
// what it wrote on standard error meanwhile. The program reads the variables once per process, at
// the first use of an address, so each run is a child process of its own with only the variables
// given set; it asks for every address three times over, as a session's many requests do.
ChildRun RunWith(const Variables& variables) {
    // The lambda's return value becomes run.result and its standard error becomes run.messages.
    // Every known variable is unset first, so a value set in the test's own environment cannot
    // leak into a case.
    return RunInChild([&] {
        for (const char* variable : host_variables::Names) {
            ::unsetenv(variable);
        }
        for (const auto& [variable, value] : variables) {
            ::setenv(variable, value.c_str(), 1);
        }
        std::string addresses;
        // The list is cleared each round, so the result holds only the last round. A variable read
        // on every use instead of once would print its refusal three times, which the one-line
        // expectations below would catch.
        for (int round = 0; round < 3; ++round) {
            addresses.clear();
            // The order here must match the order AddressesOn writes, since the two are compared
            // as whole strings.
            for (const std::string& address :
                 {MainHost(), VideoSiteHost(), MenuHost(), ParseHost(), HomePage(), AuthorWebsiteLine(), StatsPage(),
                  AnnouncementUrl(), WebsiteAddress(), MenuPage(), AdvertPage(), ParsePagePrefix()}) {
                addresses += address + "\n";
            }
        }
        return addresses;
    });
}

// The addresses of a run whose four hosts are these.
std::string AddressesOn(const std::string& main, const std::string& videoSite, const std::string& menu,
                        const std::string& parse) {
    return main + "\n" + videoSite + "\n" + menu + "\n" + parse + "\n" + main + "\n作者网站：" + main + "\n" +
           "http://" + videoSite + "/1.html\n" + "http://" + videoSite + "/gonggao.txt\n" + "http://" + videoSite +
           "\n" + "http://" + menu + "/WangYe_cn.asp?id=5743\n" + "http://" + menu + "/WangYe_cn.asp?id=6271\n" +
           "http://" + parse + "/okapi.php#!url=\n";
}

// Every built-in host lies under the reserved .invalid domain, so an unconfigured run never
// reaches a real server.
const std::string BuiltInAddresses = AddressesOn("www.chenglan.invalid", "video.chenglan.invalid",
                                                 "menu.example.invalid", "parse.example.invalid");

// shown is the value in the program's escaped form, not the raw value. builtIn is the placeholder
// used in its place.
std::string Refusal(const char* variable, const std::string& shown, const char* builtIn) {
    return "chenglan: ignoring " + std::string(variable) + "=\"" + shown +
           "\": expected a host name, a dotted IPv4 address or a bracketed IPv6 address, with an optional :port "
           "from 1 to 65535; using " + builtIn + "\n";
}

TEST(AddressesTest, WithoutVariablesEveryAddressIsOnItsReservedPlaceholder) {
    const ChildRun run = RunWith({});
    EXPECT_EQ(run.result, BuiltInAddresses);
    EXPECT_EQ(run.messages, "");
}

TEST(AddressesTest, EachVariableChangesOnlyItsHost) {
    // Only the name's letters are lowered: "Video.Example.COM:8002" serves as
    // "video.example.com:8002". The IPv4 and bracketed IPv6 hosts and all ports pass unchanged.
    const ChildRun run = RunWith({{"CHENGLAN_MAIN_HOST", "127.0.0.1:8001"},
                                  {"CHENGLAN_VIDEO_SITE_HOST", "Video.Example.COM:8002"},
                                  {"CHENGLAN_MENU_HOST", "localhost"},
                                  {"CHENGLAN_PARSE_HOST", "[::1]:8004"}});
    EXPECT_EQ(run.result, AddressesOn("127.0.0.1:8001", "video.example.com:8002", "localhost", "[::1]:8004"));
    EXPECT_EQ(run.messages, "");
}

// Every refused variable is named once in a line of its own, whatever it holds, and keeps its
// placeholder while the others serve.
TEST(AddressesTest, EachRefusedVariableIsNamedInOneLineOncePerRun) {
    // Three of the four values are refused and one is valid. The refused ones are a second port,
    // an empty port, and a value with a path, quotes, a backslash, a newline, an escape byte and a
    // non-ASCII character. The valid video host still serves.
    const ChildRun run = RunWith({{"CHENGLAN_MAIN_HOST", "127.0.0.1:48400:48401"},
                                  {"CHENGLAN_VIDEO_SITE_HOST", "127.0.0.1:48402"},
                                  {"CHENGLAN_MENU_HOST", "evil.example/\"x\\y\"?\n\x1b[2J中"},
                                  {"CHENGLAN_PARSE_HOST", "127.0.0.1:"}});
    EXPECT_EQ(run.result,
              AddressesOn("www.chenglan.invalid", "127.0.0.1:48402", "menu.example.invalid", "parse.example.invalid"));
    // In the shown value, quotes and backslashes get a backslash, while the newline, the escape
    // byte and each byte beyond ASCII become \x and two hex digits. This keeps each refusal on one
    // line with no raw control byte. The lines come in the order main, menu, parse.
    EXPECT_EQ(run.messages,
              Refusal("CHENGLAN_MAIN_HOST", "127.0.0.1:48400:48401", "www.chenglan.invalid") +
                  Refusal("CHENGLAN_MENU_HOST", "evil.example/\\\"x\\\\y\\\"?\\x0a\\x1b[2J\\xe4\\xb8\\xad",
                          "menu.example.invalid") +
                  Refusal("CHENGLAN_PARSE_HOST", "127.0.0.1:", "parse.example.invalid"));
}

// host holds the normalised form the value serves as, or nothing when it is refused.
struct ValueCase {
    const char* name;
    const char* value;
    std::optional<std::string> host;  // none: refused
};

// What a variable may hold: a name, a dotted IPv4 address or a bracketed IPv6 address, each with an
// optional port from 1 to 65535; nothing that one reader of an address could take for another host
// than the next reader does.
const ValueCase ValueCases[] = {
    {"name", "www.example.com", "www.example.com"},
    {"name with a port", "www.example.com:8080", "www.example.com:8080"},
    {"name in capitals", "WWW.Example.COM", "www.example.com"},
    {"one-label name with a port", "localhost:48400", "localhost:48400"},
    {"labels of digits and hyphens before the last", "1-2.3com.example", "1-2.3com.example"},
    {"name in its ASCII form", "xn--fiqs8s.example", "xn--fiqs8s.example"},
    {"IPv4 address", "127.0.0.1", "127.0.0.1"},
    {"IPv4 address with a port", "127.0.0.1:48400", "127.0.0.1:48400"},
    {"bracketed IPv6 address", "[::1]", "[::1]"},
    {"bracketed IPv6 address with a port", "[::1]:48400", "[::1]:48400"},
    {"eight groups in capitals", "[2001:DB8:0:0:0:0:0:1]:80", "[2001:db8:0:0:0:0:0:1]:80"},
    {"IPv6 address with an IPv4 tail", "[::ffff:127.0.0.1]:8080", "[::ffff:127.0.0.1]:8080"},
    {"unspecified IPv6 address", "[::]", "[::]"},
    {"lowest port", "h.example:1", "h.example:1"},
    {"highest port", "h.example:65535", "h.example:65535"},
    {"port with leading zeros, read as decimal", "127.0.0.1:08080", "127.0.0.1:8080"},

    {"two ports", "127.0.0.1:48400:48401", std::nullopt},
    {"port above 65535", "127.0.0.1:99999", std::nullopt},
    {"port 0", "127.0.0.1:0", std::nullopt},
    {"colon without a port", "127.0.0.1:", std::nullopt},
    {"port with a sign", "h.example:+80", std::nullopt},
    {"port with a space", "h.example: 80", std::nullopt},
    {"port with a letter", "h.example:8o", std::nullopt},
    {"IPv6 address without brackets", "::1", std::nullopt},
    {"bracket not closed", "[::1", std::nullopt},
    {"text after the bracket", "[::1]8080", std::nullopt},
    {"empty brackets", "[]", std::nullopt},
    {"zone in brackets", "[fe80::1%lo]", std::nullopt},
    {"nine groups", "[1:2:3:4:5:6:7:8:9]", std::nullopt},
    {"eight groups and a gap", "[1:2:3:4::5:6:7:8]", std::nullopt},
    {"two gaps", "[1::2::3]", std::nullopt},
    {"group of five digits", "[::12345]", std::nullopt},
    {"IPv4 address in brackets", "[127.0.0.1]", std::nullopt},
    {"IPv4 tail with a leading zero", "[::ffff:127.0.0.01]", std::nullopt},
    {"three numbers, an IPv4 address to a browser", "1.2.3", std::nullopt},
    {"one number, an IPv4 address to a browser", "2130706433", std::nullopt},
    {"hexadecimal number", "0x7f.0.0.1", std::nullopt},
    {"last label a number", "www.example.123", std::nullopt},
    {"number with a leading zero, octal to a browser", "127.0.0.010", std::nullopt},
    {"number above 255", "256.0.0.1", std::nullopt},
    {"five numbers", "1.2.3.4.5", std::nullopt},
    {"empty label", "a..example", std::nullopt},
    {"dot at the end", "www.example.com.", std::nullopt},
    {"hyphen at a label's start", "-a.example", std::nullopt},
    {"hyphen at a label's end", "a-.example", std::nullopt},
    {"underscore", "a_b.example", std::nullopt},
    {"label of 64 bytes", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example", std::nullopt},
    {"name beyond ASCII", "例子.测试", std::nullopt},
    {"user information", "user@host.example", std::nullopt},
    {"path", "evil.example/steal?", std::nullopt},
    {"query", "host.example?x", std::nullopt},
    {"fragment", "host.example#x", std::nullopt},
    {"space", "a b", std::nullopt},
    {"backslash", "host\\x", std::nullopt},
    {"colon alone", ":", std::nullopt},
};

TEST(HostValueTest, AHostWithAnOptionalPortAndNothingElse) {
    for (const ValueCase& c : ValueCases) {
        EXPECT_EQ(ParseHostValue(c.value), c.host) << c.name << ": " << c.value;
    }
    // The labels are 63, 63, 63 and 61 bytes, plus three dots, which makes 253 bytes. Adding one
    // "d" makes 254 bytes, while the last label is still only 62 bytes. So the second check
    // refuses on total length, not on label length.
    const std::string longestName = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                                    "." + std::string(61, 'd');
    EXPECT_EQ(ParseHostValue(longestName), longestName) << "a name of 253 bytes";
    EXPECT_EQ(ParseHostValue(longestName + "d"), std::nullopt) << "a name of 254 bytes";
}

// The program's own reading of a variable: what the value gives, or the placeholder and one line.
TEST(AddressesTest, AVariableServesAsItsValueReadsOrIsRefusedWithOneLine) {
    // An empty value acts like an unset one: the placeholder serves and no line is written. "0080"
    // serves as port 80, since leading zeros are dropped.
    const struct {
        const char* name;
        std::optional<std::string> value;  // none: unset
        std::string host;
        std::string messages;
    } cases[] = {
        {"unset", std::nullopt, "www.chenglan.invalid", ""},
        {"empty", "", "www.chenglan.invalid", ""},
        {"bracketed IPv6 address with a port", "[::1]:48400", "[::1]:48400", ""},
        {"name in capitals with a port", "WWW.Example.COM:0080", "www.example.com:80", ""},
        {"port above 65535", "127.0.0.1:99999", "www.chenglan.invalid",
         Refusal("CHENGLAN_MAIN_HOST", "127.0.0.1:99999", "www.chenglan.invalid")},
    };
    for (const auto& c : cases) {
        Variables variables;
        // The variable is set only when the case has a value, so "empty" sets it to "" while
        // "unset" leaves it out.
        if (c.value) {
            variables.emplace_back("CHENGLAN_MAIN_HOST", *c.value);
        }
        // Each case gets a child of its own, because the program reads the variables once per
        // process.
        const ChildRun run = RunWith(variables);
        EXPECT_EQ(run.result,
                  AddressesOn(c.host, "video.chenglan.invalid", "menu.example.invalid", "parse.example.invalid"))
            << c.name;
        EXPECT_EQ(run.messages, c.messages) << c.name;
    }
}

}  // namespace
