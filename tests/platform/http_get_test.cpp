/*
 * Tests for HttpGet, which fetches one address and gives back the body of a successful answer, or
 * an empty string for any failure. Each test starts a LoopbackServer with a canned reply or a
 * handler and calls HttpGet on one of its URLs. It then checks the returned bytes and also what
 * the server recorded: request lines, headers, request counts and connections. ShortLimits keeps
 * the cases that stall or trickle from running long. A failure and an empty body both give "", so
 * the cases tell them apart only by what the server saw.
 */
#include "platform/http_get.h"

#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Short enough that a peer that holds a download up ends it within a few seconds.
constexpr HttpGetLimits ShortLimits{.connect = 2000ms, .stall = 1s, .whole = 3s};

class HttpGetTest : public ::testing::Test {};

TEST_F(HttpGetTest, TheBodyArrivesByteForByte) {
    struct Case {
        const char* name;
        std::string body;
    };
    // The s suffix makes a std::string that keeps its zero bytes; a plain char literal would end
    // at the first \0.
    const Case cases[] = {
        {"text", "公告 announcement\r\n"},
        {"zero and non-UTF-8 bytes", "a\0b\xff\xfe\x80\0"s},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // A fresh server per case, so Requests() holds only this case's request; the Set-Cookie
        // header must not change the body that comes back.
        LoopbackServer server(MakeResponse("200 OK", "Set-Cookie: s=1\r\n", c.body));
        EXPECT_EQ(HttpGet(server.Url("/gonggao.txt")), c.body) << c.name;
        ASSERT_EQ(server.Requests().size(), 1u) << c.name;
        // The path goes out as given, in an HTTP/1.1 request line.
        EXPECT_EQ(server.Requests()[0].requestLine, "GET /gonggao.txt HTTP/1.1") << c.name;
    }
}

TEST_F(HttpGetTest, NoProxyOfTheEnvironmentAndNoCookieStore) {
    LoopbackServer server(MakeResponse("200 OK", "Set-Cookie: s=1\r\n", "direct"));
    LoopbackServer proxy(MakeResponse("200 OK", "", "proxied"));
    // Points every proxy variable, in both cases, at the proxy server: had HttpGet used any of
    // them, the proxy would record a request and answer "proxied".
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        setenv(name, proxy.Url("").c_str(), 1);
    std::string first = HttpGet(server.Url("/a"));
    // Replaces the first four characters of the address, its http scheme, with HTTP; a scheme in
    // capitals must be fetched the same way.
    std::string second = HttpGet("HTTP" + server.Url("/b").substr(4));
    // Cleared before the checks, so the ASSERT below cannot return early and leave them set for
    // later tests.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    EXPECT_EQ(first, "direct");
    EXPECT_EQ(second, "direct") << "the scheme in capitals";
    EXPECT_TRUE(proxy.Requests().empty());
    ASSERT_EQ(server.Requests().size(), 2u);
    // The first answer set a cookie; the second request must not carry it back, so nothing is
    // stored between calls.
    EXPECT_EQ(server.Requests()[1].Header("Cookie"), "");
}

TEST_F(HttpGetTest, EveryFailureGivesNothing) {
    // The head promises 100 bytes, but the server sends only "partial" (7 bytes) and then closes.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    // 40 body bytes; delayFrom is set to where the body starts, so each of them waits 500ms: 20s
    // in all, far past ShortLimits.whole of 3s. Each gap stays under the 1s stall bound, so only
    // the whole-request bound can end it.
    const std::string slow = MakeResponse("200 OK", "", std::string(40, 's'));
    struct Case {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        {"404 with a page", Reply{.bytes = MakeResponse("404 Not Found", "", "error page")}},
        {"500 with a page", Reply{.bytes = MakeResponse("500 Internal Server Error", "", "error page")}},
        {"never answers", Reply{.neverAnswer = true}},
        {"resets before answering", Reply{.then = Reply::Then::Reset}},
        {"closes inside the body", Reply{.bytes = head + "partial"}},
        {"no status line", Reply{.bytes = "garbage\r\n\r\nbody"}},
        {"trickles past the whole-request bound", Reply{.bytes = slow, .byteDelay = 500ms, .delayFrom = slow.size() - 40}},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.reply);
        // An error page or a partial body counts as failure just like no answer.
        EXPECT_EQ(HttpGet(server.Url("/f"), ShortLimits), "") << c.name;
    }
    // The temporary server is destroyed at the end of this statement, so by the time HttpGet runs
    // nothing of it answers at that port.
    const std::string closed = LoopbackServer(Reply{}).Url("/f");
    EXPECT_EQ(HttpGet(closed), "") << "no server";
}

TEST_F(HttpGetTest, RedirectsAreFollowedToHttpAddressesWithinTheBound) {
    LoopbackServer other(MakeResponse("200 OK", "", "other"));
    LoopbackServer server{Reply{}};
    // Five targets answer with a 302 to a different kind of location; any other target, /final
    // among them, gets 200 "final".
    server.SetHandler([&server, &other](const RecordedRequest& request) {
        const std::string target = request.Target();
        std::string location;
        if (target == "/relative") location = "/final";
        if (target == "/elsewhere") location = other.Url("/x");
        if (target == "/loop") location = server.Url("/loop");
        if (target == "/ftp") location = "ftp://127.0.0.1:" + std::to_string(other.Port()) + "/x";
        if (target == "/file") location = "file:///etc/hostname";
        if (location.empty()) return Reply{.bytes = MakeResponse("200 OK", "", "final")};
        // KeepOpen: the server does not close the connection after the 302.
        return Reply{.bytes = MakeResponse("302 Found", "Location: " + location + "\r\n", "moved"),
                     .then = Reply::Then::KeepOpen};
    });
    struct Case {
        const char* target;
        std::string body;
    };
    const Case cases[] = {
        {"/relative", "final"}, {"/elsewhere", "other"}, {"/loop", ""}, {"/ftp", ""}, {"/file", ""},
    };
    // A loop or a redirect to a scheme other than http gives "", like any other failure.
    for (const Case& c : cases) EXPECT_EQ(HttpGet(server.Url(c.target)), c.body) << c.target;

    std::size_t loops = 0;
    for (const RecordedRequest& request : server.Requests()) loops += request.Target() == "/loop";
    // /loop is requested six times: the first request and five redirects, after which HttpGet
    // stops.
    EXPECT_EQ(loops, 6u) << "the first request and five redirects";
    // The one request to other comes from /elsewhere; the ftp redirect to the same port never
    // connected.
    EXPECT_EQ(other.Requests().size(), 1u) << "nothing but http reaches the other server";
}

// A body beyond the bound, or one without end, is not read to its end: the download stops at the
// bound with what arrived before it and closes the connection, which the peer sees.
TEST_F(HttpGetTest, ADownloadEndsAtTheBoundWithTheBytesBeforeIt) {
    struct Case {
        const char* name;
        std::string head;
        std::size_t bodySize;
    };
    // 64u << 20 is 67108864 bytes, given in Content-Length as the size of the body.
    const std::size_t larger = 64u << 20;
    // The chunked case declares a single chunk of 0x7fffffff bytes; with SIZE_MAX filler, the
    // unbounded cases never reach an end.
    const Case cases[] = {
        {"a body larger than the bound", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(larger) + "\r\n\r\n",
         larger},
        {"a body without end", "HTTP/1.1 200 OK\r\n\r\n", SIZE_MAX},
        {"chunks without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\n", SIZE_MAX},
    };
    for (const Case& c : cases) {
        LoopbackServer server(Reply{.bytes = c.head, .fillerBytes = c.bodySize});
        const std::string body = HttpGet(server.Url("/gonggao.txt"), ShortLimits);
        // Exactly HttpGetBodyBound bytes, all of them filler 'x': no part of the head or of the
        // chunk-size line leaked into the body.
        EXPECT_EQ(body.size(), HttpGetBodyBound) << c.name;
        EXPECT_EQ(body.find_first_not_of('x'), std::string::npos) << c.name;
        // The server must see its reply cut short within 5s, which shows HttpGet closed the
        // connection instead of reading on.
        EXPECT_TRUE(server.WaitForRepliesCutShort(1, 5s)) << c.name << ": the connection was not closed";
    }
}

TEST_F(HttpGetTest, OnlyHttpAndHttpsAddressesAreFetched) {
    LoopbackServer server(MakeResponse("200 OK", "", "body"));
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(server.Port());
    // Each address is wrong in one way: a foreign scheme, no scheme, a leading space, a single
    // slash, or a zero byte with a tail after a valid prefix.
    const std::string addresses[] = {
        "ftp://" + hostAndPort + "/x", "gopher://" + hostAndPort + "/x", "file:///etc/hostname",
        hostAndPort + "/x",  // no scheme at all
        " http://" + hostAndPort + "/x", "http:/" + hostAndPort + "/x",
        "http://" + hostAndPort + "/x\0tail"s,
    };
    for (const std::string& address : addresses) EXPECT_EQ(HttpGet(address), "") << address;
    // No connection at all: every address is refused before anything is sent.
    EXPECT_EQ(server.ConnectionCount(), 0);
}

}  // namespace
