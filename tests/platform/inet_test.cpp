/*
 * Tests for a layer of handles: InternetOpen gives a session, InternetConnect a connection to one
 * host and port, and HttpOpenRequest a request. HttpSendRequest sends a request once;
 * InternetReadFile and HttpQueryInfo then read it. Exchange runs that sequence against a
 * LoopbackServer with short time-outs. The tests check what reached the server and what came back:
 * redirects, per-thread request budgets, host and port checks, header lines, request targets,
 * proxy lists, TLS and time-outs. Calls on an empty handle, a handle of the wrong kind or an
 * unsent request fail instead of acting.
 */
#include "platform/inet.h"

#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// The value goes as a 32-bit count of milliseconds, with its size; a narrower value is refused
// (see the time-out test).
bool SetTimeout(const InternetHandle& handle, uint32_t option, uint32_t milliseconds) {
    return InternetSetOption(handle, option, &milliseconds, sizeof milliseconds);
}

class InetTest : public ::testing::Test {
protected:
    // Opens the three handles for a GET of path on the server and sends it with the header lines,
    // with time-outs short enough for a test: a peer that holds the connection silent ends it soon.
    struct Exchange {
        InternetHandle internet, connection, request;
        bool sent = false;
    };
    // The EXPECTs in here do not stop the helper, so later steps run on whatever handles exist; a
    // failed send shows only as sent == false.
    static Exchange Send(int port, const std::string& path, const std::string& headers = "", uint32_t flags = 0,
                         const std::string& proxyList = "", uint32_t connectTimeout = 2000) {
        Exchange e;
        // An empty list means a direct session; otherwise the session uses the list as its
        // proxies.
        e.internet = proxyList.empty() ? InternetOpen("agent", INTERNET_OPEN_TYPE_DIRECT, "", "", 0)
                                       : InternetOpen("agent", INTERNET_OPEN_TYPE_PROXY, proxyList, "", 0);
        // The time-outs are set on the Internet handle before the connection and request are
        // opened from it, because requests take them over from the handle they come from.
        EXPECT_TRUE(SetTimeout(e.internet, INTERNET_OPTION_CONNECT_TIMEOUT, connectTimeout));
        EXPECT_TRUE(SetTimeout(e.internet, INTERNET_OPTION_RECEIVE_TIMEOUT, 1000));
        e.connection = InternetConnect(e.internet, "127.0.0.1", port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
        e.request = HttpOpenRequest(e.connection, "GET", path, "HTTP/1.1", "", nullptr, flags, 0);
        e.sent = HttpSendRequest(e.request, headers, nullptr, 0);
        return e;
    }

    static std::string ReadAll(const InternetHandle& request) {
        std::string body;
        // A seven-byte buffer splits most bodies into several reads, so the joining of pieces is
        // exercised. The loop ends when a read fails or gives zero bytes.
        char buffer[7];
        uint32_t got = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0) body.append(buffer, got);
        return body;
    }

    static std::string RawHeaders(const InternetHandle& request) {
        // The length goes in as the buffer size and comes back as the number of bytes written,
        // without the zero byte; "(failed)" cannot be taken for a real head.
        std::string buffer(8192, '\0');
        uint32_t length = uint32_t(buffer.size());
        if (!HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr)) return "(failed)";
        return buffer.substr(0, length);
    }
};

TEST_F(InetTest, RawHeadersFailWhenTheBufferIsTooSmallAndSayWhatIsNeeded) {
    // The status line ends in a bare \n; the expected raw headers below end every line in \r\n.
    const std::string head = "HTTP/1.1 200 OK\nSet-Cookie: a=1\r\nContent-Length: 4\r\n\r\n";
    LoopbackServer server(head + "body");
    Exchange e = Send(server.Port(), "/h");
    ASSERT_TRUE(e.sent);
    EXPECT_EQ(ReadAll(e.request), "body");

    const std::string expected = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nContent-Length: 4\r\n\r\n";
    std::string buffer(expected.size(), '#');
    uint32_t length = uint32_t(buffer.size());
    // A buffer of exactly the head's size is one byte short, since the zero byte counts: the call
    // fails, sets length to size + 1 and writes nothing.
    EXPECT_FALSE(HttpQueryInfo(e.request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr));
    EXPECT_EQ(length, expected.size() + 1) << "the zero byte counts";
    EXPECT_EQ(buffer, std::string(expected.size(), '#')) << "nothing written";

    // With one byte more it succeeds; length then leaves the zero byte out, which is written after
    // the head.
    buffer.assign(expected.size() + 1, '#');
    EXPECT_TRUE(HttpQueryInfo(e.request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr));
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(buffer, expected + '\0');
    // 19 is some other information level; only the raw headers are served.
    EXPECT_FALSE(HttpQueryInfo(e.request, 19, buffer.data(), &length, nullptr)) << "other levels are not served";
}

TEST_F(InetTest, RedirectsAreFollowedUnlessTheFlagSaysNo) {
    // /from redirects once, /loop redirects to itself and closes each time, and every other target
    // ends in 200 "new".
    LoopbackServer server([](const RecordedRequest& request) {
        if (request.Target() == "/from") return Reply{.bytes = MakeResponse("302 Found", "Location: /to\r\n", "old")};
        if (request.Target() == "/loop")
            return Reply{.bytes = MakeResponse("302 Found", "Location: /loop\r\nConnection: close\r\n", "")};
        return Reply{.bytes = MakeResponse("200 OK", "X-Final: 1\r\n", "new")};
    });
    Exchange followed = Send(server.Port(), "/from");
    EXPECT_EQ(ReadAll(followed.request), "new");
    // Only the head of the final answer is kept, not that of the 302; Content-Length: 3 comes from
    // the body "new".
    EXPECT_EQ(RawHeaders(followed.request), "HTTP/1.1 200 OK\r\nX-Final: 1\r\nContent-Length: 3\r\n\r\n");

    // With the flag, the 302 itself is the answer, with its body "old".
    Exchange held = Send(server.Port(), "/from", "", INTERNET_FLAG_NO_AUTO_REDIRECT);
    EXPECT_EQ(ReadAll(held.request), "old");
    EXPECT_TRUE(RawHeaders(held.request).starts_with("HTTP/1.1 302 Found\r\nLocation: /to\r\n"));

    // The server's record still holds the earlier exchanges, so only the requests made after this
    // point are counted.
    std::size_t before = server.Requests().size();
    Exchange loop = Send(server.Port(), "/loop");
    ReadAll(loop.request);
    // The loop stops after the first request and ten redirects: 11 requests.
    EXPECT_EQ(server.Requests().size() - before, 11u) << "the first request and ten redirects";
}

TEST_F(InetTest, BudgetsBoundTheRequestsOfTheirThread) {
    LoopbackServer server([](const RecordedRequest& request) {
        if (request.Target() == "/loop")
            return Reply{.bytes = MakeResponse("302 Found", "Location: /loop\r\n", ""), .then = Reply::Then::KeepOpen};
        return Reply{.bytes = MakeResponse("200 OK", "", "ok")};
    });
    {
        // Budgets nest on one thread. The requests count against the enclosing budget too, so its
        // 4 ends the loop before the inner 10: four requests go out and the fourth 302 is not
        // followed.
        InternetRequestBudget outer(4);
        {
            InternetRequestBudget inner(10);
            Exchange loop = Send(server.Port(), "/loop");
            EXPECT_TRUE(loop.sent);
            EXPECT_EQ(ReadAll(loop.request), "");
            EXPECT_TRUE(RawHeaders(loop.request).starts_with("HTTP/1.1 302 Found\r\n")) << "the redirect not followed";
            EXPECT_EQ(server.Requests().size(), 4u) << "the enclosing budget bounds the inner one";
            // inner reads 0 even though only four of its ten were used: what it still allows is
            // bounded by the enclosing budget.
            EXPECT_EQ(inner.Remaining(), 0);
        }
        EXPECT_EQ(outer.Remaining(), 0);
        // With the outer budget spent, the send fails before anything reaches the server.
        Exchange refused = Send(server.Port(), "/ok");
        EXPECT_FALSE(refused.sent);
        EXPECT_EQ(ReadAll(refused.request), "");
        EXPECT_EQ(server.Requests().size(), 4u) << "nothing goes out with no request left";
    }
    // Both budgets are gone with their scopes, and the thread has none left.
    Exchange unbounded = Send(server.Port(), "/ok");
    EXPECT_EQ(ReadAll(unbounded.request), "ok") << "no budget, no bound but the layer's own";
}

TEST_F(InetTest, ConnectRefusesPortsAndNamesThatAreNoHostAndPort) {
    InternetHandle internet = InternetOpen("agent", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    struct Case {
        std::string name;
        int port;
        bool opens;
    };
    // The port must be from 1 to 65535. A name may carry no space, user, port, path or query. IPv6
    // is accepted only in brackets, without a zone or port. International names are accepted in
    // both ASCII and Unicode form.
    const Case cases[] = {
        {"h", 1, true},           {"h", 65535, true},         {"h", 0, false},       {"h", -80, false},
        {"h", 65536, false},      {"", 80, false},            {"a b", 80, false},    {"user@h", 80, false},
        {"h:81", 80, false},      {"h/x", 80, false},         {"h?q", 80, false},    {"xn--fa-hia.de", 80, true},
        {"例子.测试", 80, true},   {"[::1]", 80, true},        {"[::ffff:127.0.0.1]", 80, true},
        {"::1", 80, false},       {"[::1", 80, false},        {"[::1]:81", 80, false}, {"[]", 80, false},
        {"[h]", 80, false},       {"[::1%lo]", 80, false},
    };
    for (const Case& c : cases) {
        InternetHandle connection = InternetConnect(internet, c.name, c.port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
        EXPECT_EQ(bool(connection), c.opens) << c.name << ":" << c.port;
    }
    // 1 is not INTERNET_SERVICE_HTTP.
    EXPECT_FALSE(InternetConnect(internet, "h", 80, "", "", 1, 0, 0)) << "only the http service";
    EXPECT_FALSE(InternetConnect(InternetHandle{}, "h", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0));
    EXPECT_FALSE(InternetOpen("agent", 2, "", "", 0)) << "an unknown access type";
}

TEST_F(InetTest, HeaderLinesGoOutAsWrittenWithNothingOfCurlsOwn) {
    LoopbackServer server(MakeResponse("200 OK", "", ""));
    // An empty agent, so no agent header goes out.
    InternetHandle internet = InternetOpen("", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    InternetHandle connection = InternetConnect(internet, "127.0.0.1", server.Port(), "", "", INTERNET_SERVICE_HTTP, 0, 0);
    InternetHandle request = HttpOpenRequest(connection, "POST", "/p q", "HTTP/1.1", "", nullptr, 0, 0);
    // Closing the parents first must not disturb the request.
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    // 2 << 20 is 2097152 bytes, the Content-Length expected below.
    const std::string body(2 << 20, 'b');
    // An empty-valued line stays, the bare \n is taken as a line end, the blank line in the middle
    // is dropped, and the last line gets its missing end.
    ASSERT_TRUE(HttpSendRequest(request, "X-Empty:\r\nX-A: 1\nX-B: 2\r\n\r\nX-C: 3", body.data(), body.size()));
    EXPECT_FALSE(HttpSendRequest(request, "", nullptr, 0)) << "a request is sent once";

    RecordedRequest received = server.Requests().at(0);
    EXPECT_EQ(received.requestLine, "POST /p%20q HTTP/1.1");
    // Only Host comes first, then the given lines as written, then Content-Length; no other header
    // is added.
    EXPECT_EQ(received.headerText, "Host: 127.0.0.1:" + std::to_string(server.Port()) +
                                       "\r\nX-Empty:\r\nX-A: 1\r\nX-B: 2\r\nX-C: 3\r\nContent-Length: 2097152\r\n");
    EXPECT_EQ(received.body.size(), body.size());
}

TEST_F(InetTest, TheObjectNameIsTheRequestTarget) {
    LoopbackServer server(MakeResponse("200 OK", "", ""));
    struct Case {
        std::string objectName;
        std::string target;
    };
    // Space, '#', DEL and bytes above 0x7f become %XX in upper-case hex (0x7f gives %7F, 0xe4
    // gives %E4), existing %XX stays, and a missing leading slash is added.
    const Case cases[] = {
        {"/echo?p=a#b", "/echo?p=a%23b"},          // no fragment: "#" is a byte of the path like any other
        {"/echo/../echo?x=1", "/echo/../echo?x=1"},  // dot segments stay
        {"/./a//b/.", "/./a//b/."},
        {"/a b\x7f\xe4", "/a%20b%7F%E4"},
        {"/%41?q=%20", "/%41?q=%20"},  // what is encoded already stays as it is
        {"no-slash", "/no-slash"},
    };
    for (const Case& c : cases) {
        Exchange e = Send(server.Port(), c.objectName);
        EXPECT_TRUE(e.sent) << c.objectName;
        ASSERT_FALSE(server.Requests().empty()) << c.objectName;
        EXPECT_EQ(server.Requests().back().Target(), c.target) << c.objectName;
    }
}

TEST_F(InetTest, TheHttpEntryOfTheProxyListServesPlainAddresses) {
    LoopbackServer server(MakeResponse("200 OK", "", "direct"));
    LoopbackServer proxy(MakeResponse("200 OK", "", "proxied"));
    const std::string at = "127.0.0.1:" + std::to_string(proxy.Port());
    struct Case {
        std::string list;
        std::string body;
    };
    const Case cases[] = {
        {"http=" + at, "proxied"},          {at, "proxied"},           {"ftp=h:1 http=" + at, "proxied"},
        {"https=" + at + ";ftp=h:1", "direct"}, {"http=", "direct"},   {"http=http://" + at, "proxied"},
    };
    for (const Case& c : cases) {
        Exchange e = Send(server.Port(), "/x", "", 0, c.list);
        EXPECT_EQ(ReadAll(e.request), c.body) << c.list;
    }
}

TEST_F(InetTest, ASecureRequestNeverFallsBackToPlainHttp) {
    // The loopback server speaks no TLS: the handshake cannot complete, and nothing readable as a
    // request may reach it. The connect time-out bounds the handshake.
    LoopbackServer server(MakeResponse("200 OK", "", "plain"));
    // 500ms bounds the handshake; the secret path and the Cookie line must not reach the server in
    // the clear.
    Exchange e = Send(server.Port(), "/secret?k=v", "Cookie: s=1", INTERNET_FLAG_SECURE, "", 500);
    EXPECT_FALSE(e.sent);
    EXPECT_EQ(ReadAll(e.request), "");
    EXPECT_TRUE(server.Requests().empty());
}

// A peer that never answers: the receive time-out of the Internet handle, passed on to the request,
// ends the wait long before the layer's own 30 seconds would.
TEST_F(InetTest, TimeOutsPassFromAHandleToTheRequestsOpenedFromIt) {
    // The server accepts the connection and never answers.
    LoopbackServer server(Reply{.neverAnswer = true});
    const auto start = std::chrono::steady_clock::now();
    Exchange e = Send(server.Port(), "/silent");
    EXPECT_FALSE(e.sent);
    EXPECT_EQ(ReadAll(e.request), "");
    // Well under 10s, since the 1000ms receive time-out from Send ends the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // The calls below must all fail: the option must go to a non-empty handle, only the two
    // time-outs are options, the value must be 32 bits wide, and zero milliseconds is refused.
    const uint32_t second = 1000;
    const uint16_t narrow = 1000;
    InternetHandle empty;
    EXPECT_FALSE(InternetSetOption(empty, INTERNET_OPTION_RECEIVE_TIMEOUT, &second, sizeof second));
    EXPECT_FALSE(InternetSetOption(e.internet, 3, &second, sizeof second)) << "no other option";
    EXPECT_FALSE(InternetSetOption(e.internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &narrow, sizeof narrow));
    EXPECT_FALSE(SetTimeout(e.internet, INTERNET_OPTION_CONNECT_TIMEOUT, 0)) << "no time at all is no time-out";
}

TEST_F(InetTest, ReadsFailOnARequestThatWasNeverSent) {
    LoopbackServer server(MakeResponse("200 OK", "", ""));
    InternetHandle internet = InternetOpen("agent", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    InternetHandle connection = InternetConnect(internet, "127.0.0.1", server.Port(), "", "", INTERNET_SERVICE_HTTP, 0, 0);
    InternetHandle request = HttpOpenRequest(connection, "GET", "/", "HTTP/1.1", "", nullptr, 0, 0);
    char buffer[4];
    // Set to 99 beforehand, so the check shows that the failed read clears it.
    uint32_t got = 99;
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    uint32_t length = sizeof buffer;
    EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr));
    // A connection handle cannot be read from.
    EXPECT_FALSE(InternetReadFile(connection, buffer, sizeof buffer, &got)) << "not a request handle";
    EXPECT_TRUE(InternetCloseHandle(request));
    // The second close fails, since the handle is closed already.
    EXPECT_FALSE(InternetCloseHandle(request));
}

}  // namespace
