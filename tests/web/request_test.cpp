#include "web/request.h"

#include "platform/inet.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Strings = std::vector<std::string>;

static_assert(DefaultUserAgent.size() == 121);

std::string DefaultLines(const std::string& address) {
    return "Referer: " + address +
           "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
}

// Every header line of a GET without a body that the engine sends with the default lines alone, as
// the server receives them: the host and agent first, then the default lines, and nothing else.
std::string DefaultRequestHead(const LoopbackServer& server, const std::string& address) {
    return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\nUser-Agent: " + std::string(DefaultUserAgent) +
           "\r\n" + DefaultLines(address) + "\r\n";
}

class RequestTest : public ::testing::Test {
protected:
    // The single request the server received.
    static RecordedRequest OnlyRequest(const LoopbackServer& server) {
        std::vector<RecordedRequest> requests = server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests.front();
    }
};

TEST_F(RequestTest, EmptyExtraHeadersGetTheDefaultLinesInOrder) {
    LoopbackServer server(MakeResponse("200 OK", "", "hello"));
    const std::string address = server.Url("/a/b?c=1");
    std::string extraHeaders;
    EXPECT_EQ(WebRequest(address, {.extraHeaders = &extraHeaders}), "hello");

    EXPECT_EQ(extraHeaders, DefaultLines(address));
    RecordedRequest request = OnlyRequest(server);
    EXPECT_EQ(request.requestLine, "GET /a/b?c=1 HTTP/1.1");
    EXPECT_EQ(request.headerText, DefaultRequestHead(server, address)) << "no Cookie line, no body";
}

TEST_F(RequestTest, FetchPageTextSendsAPlainGetWithTheDefaultsOnly) {
    LoopbackServer server(MakeResponse("200 OK", "", "text"));
    const std::string address = server.Url("/yonghu.php?act=login&yonghuming=%E4%BD%A0");
    EXPECT_EQ(FetchPageText(address), "text");
    const RecordedRequest request = OnlyRequest(server);
    EXPECT_EQ(request.requestLine, "GET /yonghu.php?act=login&yonghuming=%E4%BD%A0 HTTP/1.1");
    EXPECT_EQ(request.headerText, DefaultRequestHead(server, address));
}

TEST_F(RequestTest, AUserAgentLineChoosesTheAgentAndStays) {
    struct Case {
        const char* name;
        std::string extraHeaders;
        std::string agent;
        std::string linesBeforeDefaults;  // what the defaults are appended to, "" when all four follow
    };
    const Case cases[] = {
        {"only a User-Agent line", "User-Agent: X", "X", ""},
        {"lower-case marker on the last line", "Accept: a\r\nuser-agent: X", "X", ""},
        {"spaces around the value", "User-Agent:   Y Z  \r\nX-Extra: 1", "Y Z", ""},
        {"empty value", "User-Agent:", "", ""},
    };
    LoopbackServer server(MakeResponse("200 OK", "", ""));
    for (const Case& c : cases) {
        const std::string address = server.Url("/agent");
        std::string extraHeaders = c.extraHeaders;
        WebRequest(address, {.extraHeaders = &extraHeaders});
        EXPECT_TRUE(extraHeaders.starts_with(c.extraHeaders + "\r\nReferer: " + address)) << c.name;
        ASSERT_TRUE(server.WaitForRequests(1, 1s)) << c.name;
        EXPECT_EQ(server.Requests().back().HeaderValues("User-Agent"), Strings{c.agent}) << c.name;
    }
}

TEST_F(RequestTest, MarkerTestsRespectLetterCase) {
    LoopbackServer server(MakeResponse("200 OK", "", ""));
    const std::string address = server.Url("/case");
    std::string extraHeaders = "referer: R\r\naccept: text/html\r\naccept-language: en\r\ncontent-type: text/plain";
    const std::string given = extraHeaders;
    WebRequest(address, {.extraHeaders = &extraHeaders});

    EXPECT_EQ(extraHeaders, given + "\r\n" + DefaultLines(address));
    RecordedRequest request = OnlyRequest(server);
    EXPECT_EQ(request.HeaderValues("Referer"), (Strings{"R", address}));
    EXPECT_EQ(request.HeaderValues("Accept"), (Strings{"text/html", "*/*"}));
    EXPECT_EQ(request.HeaderValues("Content-Type"), (Strings{"text/plain", "application/x-www-form-urlencoded"}));
}

TEST_F(RequestTest, MethodChoosesTheVerbAndWhetherABodyIsSent) {
    struct Case {
        const char* name;
        int method;
        std::string postText;
        std::string postBytes;
        std::string verb;
        std::optional<std::string> body;  // nullopt: no body and no Content-Length
    };
    const Case cases[] = {
        {"0 sends no body", 0, "x=1", "", "GET", std::nullopt},
        {"1 posts the text", 1, "a=1&b=2", "", "POST", "a=1&b=2"},
        {"1 with nothing to post", 1, "", "", "POST", ""},
        {"2 is a GET with a body", 2, "q=1", "", "GET", "q=1"},
        {"-1 is a GET with a body", -1, "q=2", "", "GET", "q=2"},
        {"bytes win over text", 1, "zzz", "a\0b"s, "POST", "a\0b"s},
    };
    LoopbackServer server(MakeResponse("200 OK", "", "done"));
    for (const Case& c : cases) {
        std::string postBytes = c.postBytes;
        EXPECT_EQ(WebRequest(server.Url("/m"), {.method = c.method, .postText = c.postText, .postBytes = &postBytes}),
                  "done")
            << c.name;
        RecordedRequest request = server.Requests().back();
        EXPECT_EQ(request.Method(), c.verb) << c.name;
        if (c.body) {
            EXPECT_EQ(request.body, *c.body) << c.name;
            EXPECT_EQ(request.Header("Content-Length"), std::to_string(c.body->size())) << c.name;
            EXPECT_EQ(postBytes, *c.body) << c.name << ": the caller's bytes hold what was sent";
        } else {
            EXPECT_EQ(request.Header("Content-Length"), "") << c.name;
            EXPECT_EQ(postBytes, "") << c.name;
        }
    }
}

// A secure request opens with a TLS handshake, which the plain loopback server cannot read as a
// request; the call ends at its time bound with nothing.
TEST_F(RequestTest, TheFirstFiveLettersDecideTheSecureFlag) {
    LoopbackServer server(MakeResponse("200 OK", "", "plain"));
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(server.Port());
    struct Case {
        std::string scheme;
        bool secure;
    };
    const Case cases[] = {{"HTTPS://", true}, {"hTtPs://", true}, {"HTTP://", false}, {"", false}};
    for (const Case& c : cases) {
        const std::size_t requests = server.Requests().size();
        const int connections = server.ConnectionCount();
        const InternetRequestBudget oneSecond(MaxRequestsPerCall, 1s);
        EXPECT_EQ(FetchPageText(c.scheme + hostAndPort + "/s"), c.secure ? "" : "plain") << c.scheme;
        EXPECT_EQ(server.ConnectionCount(), connections + 1) << c.scheme;
        EXPECT_EQ(server.Requests().size(), requests + (c.secure ? 0 : 1)) << c.scheme;
    }
}

TEST_F(RequestTest, AGivenProxyIsAnHttpProxyListAndAnEmptyOneMeansDirect) {
    LoopbackServer server(MakeResponse("200 OK", "", "direct"));
    LoopbackServer proxy(MakeResponse("200 OK", "", "proxied"));
    const std::string proxyHost = "127.0.0.1:" + std::to_string(proxy.Port());

    EXPECT_EQ(WebRequest(server.Url("/p"), {.proxy = ""}), "direct");
    EXPECT_EQ(OnlyRequest(server).requestLine, "GET /p HTTP/1.1");

    EXPECT_EQ(WebRequest("http://chenglan.test/p?q=1", {.proxy = proxyHost}), "proxied");
    EXPECT_EQ(OnlyRequest(proxy).requestLine, "GET http://chenglan.test/p?q=1 HTTP/1.1");

    EXPECT_EQ(WebRequest(server.Url("/p")), "direct");
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST_F(RequestTest, CookiesGivenOrOmitted) {
    struct Case {
        const char* name;
        std::optional<std::string> cookies;  // nullopt: omitted
        std::string setCookieLines;
        Strings cookieHeaders;
        std::string cookiesAfter;
        std::string returnedAfter;
    };
    const Case cases[] = {
        {"omitted, two items", std::nullopt, "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n", {}, "", "a=1; b=2"},
        {"omitted, no Set-Cookie line", std::nullopt, "X-Other: 1\r\n", {}, "", ""},
        {"given empty", "", "Set-Cookie: a=1; path=/\r\n", {}, "a=1", "a=1"},
        {"given, merged", "x=1; y=2", "Set-Cookie: y=3\r\nSet-Cookie: x=deleted\r\n", {"x=1; y=2"}, "y=3",
         "y=3;x=deleted"},
        {"lower-case set-cookie is no Set-Cookie line", "k=1", "set-cookie: s=1\r\n", {"k=1"}, "k=1", ""},
        {"Set-Cookie2 gives no item", std::nullopt, "Set-Cookie2: v=1\r\nSet-Cookie: w=2\r\n", {}, "", "w=2"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(MakeResponse("200 OK", c.setCookieLines, "body"));
        std::string cookies = c.cookies.value_or("");
        std::string returnedCookies = "stale";
        WebRequest(server.Url("/c"),
                   {.cookies = c.cookies ? &cookies : nullptr, .returnedCookies = &returnedCookies});
        EXPECT_EQ(OnlyRequest(server).HeaderValues("Cookie"), c.cookieHeaders) << c.name;
        EXPECT_EQ(cookies, c.cookiesAfter) << c.name;
        EXPECT_EQ(returnedCookies, c.returnedAfter) << c.name;
    }
}

TEST_F(RequestTest, ACookieLineOfTheCallerAndTheCookiesMakeTwoLines) {
    LoopbackServer server(MakeResponse("200 OK", "", ""));
    std::string extraHeaders = "Cookie: c=0";
    std::string cookies = "x=1";
    WebRequest(server.Url("/two"), {.cookies = &cookies, .extraHeaders = &extraHeaders});
    EXPECT_EQ(OnlyRequest(server).HeaderValues("Cookie"), (Strings{"c=0", "x=1"}));
    EXPECT_TRUE(extraHeaders.ends_with("\r\nCookie: x=1"));
}

TEST_F(RequestTest, RedirectAddressTakesTheLastLocationElseTheRawHeaders) {
    struct Case {
        const char* name;
        std::string headerLines;
        std::string redirectBefore;
        std::optional<std::string> redirectAfter;  // nullopt: the raw header text
    };
    const Case cases[] = {
        {"two Location lines", "Location: /first\r\nLocation:  /second \r\n", "", "/second"},
        {"Content-Location counts", "Content-Location: http://h:8/x\r\n", "", "http://h:8/x"},
        {"lower-case location does not", "location: /low\r\n", "", std::nullopt},
        {"no Location, empty before", "X-A: 1\r\n", "", std::nullopt},
        {"no Location, caller's text stays", "X-A: 1\r\n", "kept", "kept"},
    };
    for (const Case& c : cases) {
        const std::string raw = MakeResponse("302 Found", c.headerLines, "b");
        LoopbackServer server(raw);
        std::string redirectAddress = c.redirectBefore;
        std::string responseHeaders;
        EXPECT_EQ(WebRequest(server.Url("/r"), {.redirectAddress = &redirectAddress, .noRedirect = true,
                                                .responseHeaders = &responseHeaders}),
                  "b")
            << c.name;
        EXPECT_EQ(responseHeaders, raw.substr(0, raw.size() - 1)) << c.name << ": the raw head, byte for byte";
        EXPECT_EQ(redirectAddress, c.redirectAfter.value_or(responseHeaders)) << c.name;
    }
}

TEST_F(RequestTest, TrailersOfAChunkedBodyAreNoPartOfTheHead) {
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: h=1\r\n\r\n";
    struct Case {
        const char* name;
        std::string trailer;
    };
    const Case cases[] = {
        {"cookie and a field", "Set-Cookie: t=2\r\nX-Tail: 1\r\n"},
        {"a status line and a Location", "HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\n"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(head + "4\r\nbody\r\n0\r\n" + c.trailer + "\r\n");
        std::string cookies, returnedCookies, redirectAddress, responseHeaders;
        EXPECT_EQ(WebRequest(server.Url("/t"), {.cookies = &cookies, .returnedCookies = &returnedCookies,
                                                .redirectAddress = &redirectAddress,
                                                .responseHeaders = &responseHeaders}),
                  "body")
            << c.name;
        EXPECT_EQ(responseHeaders, head) << c.name;
        EXPECT_EQ(returnedCookies, "h=1") << c.name;
        EXPECT_EQ(cookies, "h=1") << c.name;
        EXPECT_EQ(redirectAddress, head) << c.name;
        EXPECT_EQ(server.Requests().size(), 1u) << c.name;
    }
}

}  // namespace
