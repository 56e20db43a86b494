#include "web/request.h"

#include "platform/inet.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

class RequestFailureTest : public ::testing::Test {};

TEST_F(RequestFailureTest, FetchPageTextCutsAtTheFirstZeroByte) {
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "ok", "ok"},
        {"empty", "", ""},
        {"zero byte first", "\0abc"s, ""},
        {"zero byte inside", "ab\0cd"s, "ab"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(MakeResponse("200 OK", "", c.body));
        EXPECT_EQ(FetchPageText(server.Url("/z")), c.text) << c.name;
        EXPECT_EQ(WebRequest(server.Url("/z")), c.body) << c.name << ": the engine itself keeps every byte";
    }
}

TEST_F(RequestFailureTest, AHandleThatDoesNotOpenLeavesEveryArgumentAlone) {
    const std::string closed = "127.0.0.1:" + std::to_string(LoopbackServer(Reply{}).Port());
    const char* addresses[] = {
        "http://127.0.0.1:0/",       // no port 0
        "http://127.0.0.1:65536/",   // nor one above 65535
        "http://127.0.0.1:8x/",      // nor one that is not a number
        "http://a b/",               // no host holds a space
        "http:///nothing",           // nor is a host empty
    };
    for (const char* address : addresses) {
        std::string extraHeaders = "X: 1", cookies = "a=1", redirectAddress, responseHeaders = "before";
        EXPECT_EQ(WebRequest(address, {.cookies = &cookies, .extraHeaders = &extraHeaders,
                                       .redirectAddress = &redirectAddress, .responseHeaders = &responseHeaders}),
                  "")
            << address;
        EXPECT_EQ(extraHeaders, "X: 1") << address;
        EXPECT_EQ(cookies, "a=1") << address;
        EXPECT_EQ(redirectAddress, "") << address;
        EXPECT_EQ(responseHeaders, "before") << address;
    }
    // A refused connection is a failed send: the defaults went out, the headers are 5000 spaces.
    std::string redirectAddress, responseHeaders;
    EXPECT_EQ(WebRequest("http://" + closed + "/", {.redirectAddress = &redirectAddress,
                                                    .responseHeaders = &responseHeaders}),
              "");
    EXPECT_EQ(responseHeaders, std::string(5000, ' '));
    EXPECT_EQ(redirectAddress, responseHeaders);
    EXPECT_EQ(FetchPageText("http://" + closed + "/"), "");
}

// Raw heads of exactly the given size, a 301 with a cookie, so the cases show what is taken.
std::string HeadOfSize(std::size_t size, const std::string& location) {
    std::string head = "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location + "\r\nSet-Cookie: a=1\r\nX-Pad: ";
    const std::string tail = "\r\nContent-Length: 4\r\n\r\n";
    head += std::string(size - head.size() - tail.size(), 'p');
    return head + tail;
}

TEST_F(RequestFailureTest, HeadersMustFitFiveThousandBytesWithTheirZero) {
    LoopbackServer server{Reply{}};
    server.SetHandler([&server](const RecordedRequest& request) {
        if (request.Target() != "/big") return Reply{.bytes = MakeResponse("200 OK", "", "moved")};
        std::size_t size = request.Header("X-Size") == "4999" ? 4999 : 5000;
        return Reply{.bytes = HeadOfSize(size, server.Url("/to")) + "body"};
    });
    struct Case {
        const char* size;
        std::string body;
        bool taken;
    };
    const Case cases[] = {{"4999", "moved", true}, {"5000", "body", false}};
    for (const Case& c : cases) {
        std::string extraHeaders = "X-Size: "s + c.size;
        std::string cookies, returnedCookies = "stale", redirectAddress, responseHeaders;
        EXPECT_EQ(WebRequest(server.Url("/big"), {.cookies = &cookies, .returnedCookies = &returnedCookies,
                                                  .extraHeaders = &extraHeaders, .redirectAddress = &redirectAddress,
                                                  .noRedirect = true, .responseHeaders = &responseHeaders}),
                  c.body)
            << c.size;
        if (c.taken) {
            EXPECT_EQ(server.Requests().back().Target(), "/to/big") << c.size;
            EXPECT_EQ(cookies, "a=1") << c.size;
        } else {
            EXPECT_EQ(responseHeaders, std::string(5000, ' ')) << c.size;
            EXPECT_EQ(redirectAddress, responseHeaders) << c.size;
            EXPECT_EQ(returnedCookies, "") << c.size;
            EXPECT_EQ(cookies, "") << c.size;
        }
    }
}

// Peers that misbehave: every call ends within a time bound of two seconds, the thread's request
// budget, and returns what the exchange delivered. Each case runs under ASan in the sanitizer
// build, which catches leaks of handles and memory.
TEST_F(RequestFailureTest, BadPeersNeverHangOrCrash) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    struct Case {
        const char* name;
        Reply reply;
        std::string body;  // the body the call returns; for resets, the longest it may be
    };
    const Case cases[] = {
        {"never answers", Reply{.neverAnswer = true}, ""},
        {"resets before answering", Reply{.then = Reply::Then::Reset}, ""},
        {"resets inside the body", Reply{.bytes = head + "partial", .then = Reply::Then::Reset}, "partial"},
        {"closes inside the body", Reply{.bytes = head + "partial"}, "partial"},
        {"slow, byte by byte, but steady", Reply{.bytes = MakeResponse("200 OK", "", "slow"), .byteDelay = 2ms},
         "slow"},
        {"slower than a byte a second", Reply{.bytes = MakeResponse("200 OK", "", "slow"), .byteDelay = 1500ms}, ""},
        {"header without end", Reply{.bytes = "HTTP/1.1 200 OK\r\nX: " + std::string(300'000, 'h')}, ""},
        {"status line of no number", Reply{.bytes = "HTTP/1.1 abc\r\n\r\nbody"}, ""},
        {"no status line", Reply{.bytes = "garbage\r\n\r\nbody"}, ""},
        {"zero bytes only", Reply{.bytes = "\0\0\0\0"s}, ""},
        {"zero byte in a header", Reply{.bytes = "HTTP/1.1 200 OK\r\nX: a\0b\r\nContent-Length: 2\r\n\r\nok"s}, ""},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.reply);
        std::string responseHeaders;
        auto start = std::chrono::steady_clock::now();
        const InternetRequestBudget twoSeconds(MaxRequestsPerCall, 2s);
        std::string body = WebRequest(server.Url("/bad"), {.responseHeaders = &responseHeaders});
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, 6s) << c.name;
        if (c.reply.then == Reply::Then::Reset) {
            EXPECT_TRUE(c.body.starts_with(body)) << c.name << ": got " << body;
        } else {
            EXPECT_EQ(body, c.body) << c.name;
        }
    }
}

// A head at once and then two body bytes a second never trip the stall limit; the bound on the
// whole request ends the call, as a broken transfer, with what arrived by then. A chain of
// permanent redirects shares that bound.
TEST_F(RequestFailureTest, ATricklingPeerEndsAtTheWholeRequestBound) {
    const std::string body(40, 't');
    struct Case {
        const char* name;
        std::string status;
        bool redirects;
        std::size_t bodySize;
    };
    const Case cases[] = {
        {"one slow answer", "200 OK", false, body.size()},
        {"permanent redirects, each slow", "301 Moved Permanently", true, 3},
    };
    for (const Case& c : cases) {
        LoopbackServer server{Reply{}};
        server.SetHandler([&server, &c, &body](const RecordedRequest&) {
            const std::string location = c.redirects ? "Location: " + server.Url("") + "\r\n" : "";
            const std::string response = MakeResponse(c.status, location, body.substr(0, c.bodySize));
            return Reply{.bytes = response, .byteDelay = 500ms, .delayFrom = response.size() - c.bodySize};
        });
        auto start = std::chrono::steady_clock::now();
        const InternetRequestBudget twoSeconds(MaxRequestsPerCall, 2s);
        std::string got = WebRequest(server.Url("/slow"), {.noRedirect = true});
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, 6s) << c.name;
        EXPECT_LT(got.size(), c.bodySize) << c.name;
        EXPECT_TRUE(body.starts_with(got)) << c.name << ": " << got;
        EXPECT_LE(server.Requests().size(), 2u) << c.name;
    }
}

// A body beyond the bound, or one without end, is not read to its end: the call stops at its
// bound with what arrived before it and closes the connection, which the peer sees.
TEST_F(RequestFailureTest, ABodyEndsAtTheBoundWithTheBytesBeforeIt) {
    struct Call {
        const char* name;
        std::string (*send)(const std::string& address);
        std::size_t bound;
    };
    const Call calls[] = {
        {"WebRequest", [](const std::string& address) { return WebRequest(address); }, WebRequestBodyBound},
        {"FetchPageText", [](const std::string& address) { return FetchPageText(address); }, PageTextBound},
    };
    struct Body {
        const char* name;
        std::string head;
        std::size_t size;
    };
    const std::size_t larger = WebRequestBodyBound + (64u << 20);
    const Body bodies[] = {
        {"larger than the bound", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(larger) + "\r\n\r\n", larger},
        {"without end", "HTTP/1.1 200 OK\r\n\r\n", SIZE_MAX},
    };
    for (const Call& call : calls) {
        for (const Body& body : bodies) {
            LoopbackServer server(Reply{.bytes = body.head, .fillerBytes = body.size});
            const std::string got = call.send(server.Url("/huge"));
            EXPECT_EQ(got.size(), call.bound) << call.name << ", " << body.name;
            EXPECT_EQ(got.find_first_not_of('x'), std::string::npos) << call.name << ", " << body.name;
            EXPECT_TRUE(server.WaitForRepliesCutShort(1, 5s))
                << call.name << ", " << body.name << ": the connection was not closed";
        }
    }
}

}  // namespace
