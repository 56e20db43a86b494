#include "web/request.h"

#include "platform/inet.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class PermanentRedirectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetInternetTimeouts({.connect = 2000ms, .idle = 1s});
        RecordInternetCalls(true);
    }
    static void TearDownTestSuite() { RecordInternetCalls(false); }
    void TearDown() override { EXPECT_EQ(OpenInternetHandleCount(), 0) << "a handle outlived its call"; }

    // Answers /a/b with the given status line and a Location to /new, and everything else with "second".
    void ServeRedirect(const std::string& statusLine, const std::string& extraLines = "") {
        m_server.SetHandler([this, statusLine, extraLines](const RecordedRequest& request) {
            if (request.Target() != "/a/b") return Reply{.bytes = MakeResponse("200 OK", "Set-Cookie: b=2\r\n", "second")};
            std::string head = statusLine + "\r\nLocation: " + m_server.Url("/new") + "\r\n" + extraLines;
            return Reply{.bytes = head + "Content-Length: 5\r\n\r\nfirst"};
        });
    }

    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : m_server.Requests()) targets.push_back(request.Target());
        return targets;
    }

    LoopbackServer m_server{Reply{}};
};

TEST_F(PermanentRedirectTest, OnlyAnHttp11MovedStatusIsReRequested) {
    struct Case {
        std::string statusLine;
        std::string body;
        Strings targets;
    };
    const Case cases[] = {
        {"HTTP/1.1 301 Moved Permanently", "second", {"/a/b", "/new/a/b"}},
        {"HTTP/1.1 302 Found", "first", {"/a/b"}},
        {"HTTP/1.0 301 Moved Permanently", "first", {"/a/b"}},
        {"HTTP/1.1 301 Gone Elsewhere", "first", {"/a/b"}},
    };
    for (const Case& c : cases) {
        ServeRedirect(c.statusLine);
        std::size_t before = m_server.Requests().size();
        EXPECT_EQ(WebRequest(m_server.Url("/a/b"), {.noRedirect = true}), c.body) << c.statusLine;
        Strings targets = Targets();
        EXPECT_EQ(Strings(targets.begin() + long(before), targets.end()), c.targets) << c.statusLine;
    }
}

TEST_F(PermanentRedirectTest, WithoutNoRedirectTheLayerFollowsByItself) {
    ServeRedirect("HTTP/1.1 301 Moved Permanently");
    std::string responseHeaders;
    EXPECT_EQ(WebRequest(m_server.Url("/a/b"), {.responseHeaders = &responseHeaders}), "second");
    EXPECT_EQ(Targets(), (Strings{"/a/b", "/new"}));
    EXPECT_TRUE(responseHeaders.starts_with("HTTP/1.1 200 OK\r\n")) << "the final response's headers";
    EXPECT_EQ(LastInternetCalls().requestFlags & INTERNET_FLAG_NO_AUTO_REDIRECT, 0u);
}

TEST_F(PermanentRedirectTest, AReRequestCarriesEveryArgumentOn) {
    ServeRedirect("HTTP/1.1 301 Moved Permanently", "Set-Cookie: a=1\r\n");
    const std::string first = m_server.Url("/a/b");
    std::string cookies, returnedCookies, extraHeaders, redirectAddress, postBytes, responseHeaders;
    EXPECT_EQ(WebRequest(first, {.method = 1,
                                 .postText = "p=1",
                                 .cookies = &cookies,
                                 .returnedCookies = &returnedCookies,
                                 .extraHeaders = &extraHeaders,
                                 .redirectAddress = &redirectAddress,
                                 .noRedirect = true,
                                 .postBytes = &postBytes,
                                 .proxy = "",
                                 .responseHeaders = &responseHeaders}),
              "second");

    std::vector<RecordedRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& again = requests[1];
    EXPECT_EQ(again.requestLine, "POST /new/a/b HTTP/1.1");
    EXPECT_EQ(again.body, "p=1");
    EXPECT_EQ(again.HeaderValues("Referer"), Strings{first}) << "the Referer still names the first address";
    EXPECT_EQ(again.HeaderValues("Cookie"), Strings{"a=1"});
    EXPECT_EQ(LastInternetCalls().accessType, INTERNET_OPEN_TYPE_PROXY);
    EXPECT_NE(LastInternetCalls().requestFlags & INTERNET_FLAG_NO_COOKIES, 0u);
    EXPECT_NE(LastInternetCalls().requestFlags & INTERNET_FLAG_NO_AUTO_REDIRECT, 0u);

    // What the caller holds describes the last response only, merged with what came before.
    EXPECT_EQ(returnedCookies, "b=2");
    EXPECT_EQ(cookies, "b=2; a=1");
    EXPECT_TRUE(responseHeaders.starts_with("HTTP/1.1 200 OK\r\nSet-Cookie: b=2\r\n")) << responseHeaders;
    EXPECT_EQ(redirectAddress, responseHeaders);
    EXPECT_EQ(extraHeaders, "Referer: " + first +
                                "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nCookie: a=1");
    EXPECT_EQ(postBytes, "p=1");
}

TEST_F(PermanentRedirectTest, ALoopEndsAtTheBoundWithTheLastBody) {
    // Every answer sends the engine back to the same address.
    m_server.SetHandler([this](const RecordedRequest&) {
        return Reply{.bytes = MakeResponse("301 Moved Permanently", "Location: " + m_server.Url("") + "\r\n",
                                           "loop")};
    });
    std::string redirectAddress;
    EXPECT_EQ(WebRequest(m_server.Url("/loop"), {.redirectAddress = &redirectAddress, .noRedirect = true}), "loop");
    EXPECT_EQ(Targets(), Strings(1 + MaxPermanentRedirects, "/loop"));
    EXPECT_EQ(redirectAddress, m_server.Url(""));
}

TEST_F(PermanentRedirectTest, ALoopFollowedByTheLayerEndsToo) {
    m_server.SetHandler([this](const RecordedRequest&) {
        return Reply{.bytes = MakeResponse("301 Moved Permanently", "Location: " + m_server.Url("") + "\r\n", "loop"),
                     .then = Reply::Then::KeepOpen};
    });
    FetchPageText(m_server.Url("/loop"));
    // Each engine request lets the layer follow a bounded number of times.
    EXPECT_LE(m_server.Requests().size(), std::size_t(11 * (1 + MaxPermanentRedirects)));
}

}  // namespace
