#include "web/request.h"

#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class PermanentRedirectTest : public ::testing::Test {
protected:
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
}

// The re-request's own answer is a redirect too, which the layer does not follow: noRedirect is
// passed on like every other argument.
TEST_F(PermanentRedirectTest, AReRequestCarriesEveryArgumentOn) {
    m_server.SetHandler([this](const RecordedRequest& request) {
        if (request.Target() == "/a/b")
            return Reply{.bytes = MakeResponse("301 Moved Permanently",
                                               "Location: " + m_server.Url("/new") + "\r\nSet-Cookie: a=1\r\n", "first")};
        if (request.Target() == "/new/a/b")
            return Reply{.bytes = MakeResponse("302 Found", "Location: /elsewhere\r\nSet-Cookie: b=2\r\n", "second")};
        return Reply{.bytes = MakeResponse("200 OK", "", "third")};
    });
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
    ASSERT_EQ(requests.size(), 2u) << "the re-request's redirect was followed";
    const RecordedRequest& again = requests[1];
    EXPECT_EQ(again.requestLine, "POST /new/a/b HTTP/1.1");
    EXPECT_EQ(again.body, "p=1");
    EXPECT_EQ(again.HeaderValues("Referer"), Strings{first}) << "the Referer still names the first address";
    EXPECT_EQ(again.HeaderValues("Cookie"), Strings{"a=1"});

    // What the caller holds describes the last response only, merged with what came before.
    EXPECT_EQ(returnedCookies, "b=2");
    EXPECT_EQ(cookies, "b=2; a=1");
    EXPECT_TRUE(responseHeaders.starts_with("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nSet-Cookie: b=2\r\n"))
        << responseHeaders;
    EXPECT_EQ(redirectAddress, "/elsewhere");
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
    EXPECT_EQ(Targets(), Strings(MaxRequestsPerCall, "/loop"));
    EXPECT_EQ(redirectAddress, m_server.Url(""));
}

// The redirects the layer follows and the engine's own re-requests draw on one bound together.
TEST_F(PermanentRedirectTest, ALoopFollowedByTheLayerEndsAtTheSameBound) {
    struct Case {
        const char* name;
        std::string status;
    };
    const Case cases[] = {{"permanent", "301 Moved Permanently"}, {"temporary", "302 Found"}};
    for (const Case& c : cases) {
        m_server.SetHandler([this, &c](const RecordedRequest&) {
            return Reply{.bytes = MakeResponse(c.status, "Location: " + m_server.Url("") + "\r\n", "loop"),
                         .then = Reply::Then::KeepOpen};
        });
        std::size_t before = m_server.Requests().size();
        EXPECT_EQ(FetchPageText(m_server.Url("/loop")), "") << c.name;
        EXPECT_LE(m_server.Requests().size() - before, std::size_t(MaxRequestsPerCall)) << c.name;
    }
}

// A redirect to another origin, whether the layer follows it or the engine would re-request it:
// the server of that origin sees nothing of the address asked for but its origin, and none of the
// caller's cookies and credentials. The account service's address stands for the address asked
// for; the other origin is another port of the loopback interface, or another name of it.
TEST(CrossOriginRedirectTest, NothingOfTheAddressAskedForButItsOriginGoesElsewhere) {
    enum class Receiver { Other, First, Nobody };
    struct Case {
        const char* name;
        int method;               // 1 posts the typed values, 0 sends none
        std::string redirect;     // status line and header line; {first} and {other} stand for the ports
        std::string extraHeaders;
        Receiver receiver;        // which server gets a request for /landing
        std::optional<std::string> referrer;  // what it gets as Referer; {asked} stands for the address
        std::string result;
    };
    const std::string caller = "Authorization: Basic c2VjcmV0\r\nX-Kept: 1";
    const Case cases[] = {
        {"302 to another port", 0, "302 Found\r\nLocation: http://127.0.0.1:{other}/landing", caller, Receiver::Other,
         "http://127.0.0.1:{first}/", "other"},
        {"301 to another port", 0, "301 Moved Permanently\r\nLocation: http://127.0.0.1:{other}/landing", caller,
         Receiver::Other, "http://127.0.0.1:{first}/", "other"},
        {"303 of a POST", 1, "303 See Other\r\nLocation: http://127.0.0.1:{other}/landing", caller, Receiver::Other,
         "http://127.0.0.1:{first}/", "other"},
        {"307 of a POST, which would carry the body", 1, "307 Temporary Redirect\r\nLocation: http://127.0.0.1:{other}/landing",
         caller, Receiver::Nobody, std::nullopt, "moved"},
        {"302 to another name of the same host", 0, "302 Found\r\nLocation: http://localhost:{first}/landing", caller,
         Receiver::First, "http://127.0.0.1:{first}/", "landing"},
        {"a Referer of the caller's that names no address", 0, "302 Found\r\nLocation: http://127.0.0.1:{other}/landing",
         "Referer: yonghu.php?mima=secret\r\n" + caller, Receiver::Other, std::nullopt, "other"},
        {"a permanent redirect named by Content-Location", 0,
         "301 Moved Permanently\r\nContent-Location: http://127.0.0.1:{other}", caller, Receiver::Nobody,
         std::nullopt, "moved"},
        {"302 on the same origin keeps everything", 0, "302 Found\r\nLocation: /landing", caller, Receiver::First,
         "{asked}", "landing"},
    };
    for (const Case& c : cases) {
        LoopbackServer other(MakeResponse("200 OK", "", "other"));
        LoopbackServer first{Reply{}};
        const std::string asked = first.Url("/yonghu.php?act=login&yonghuming=user&mima=secret");
        auto fill = [&](std::string text) {
            for (const auto& [name, value] : {std::pair<std::string, std::string>{"{first}", std::to_string(first.Port())},
                                              {"{other}", std::to_string(other.Port())}, {"{asked}", asked}}) {
                for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
            }
            return text;
        };
        const std::string redirect = fill(c.redirect);
        first.SetHandler([&redirect](const RecordedRequest& request) {
            if (request.Target() == "/landing") return Reply{.bytes = MakeResponse("200 OK", "", "landing")};
            return Reply{.bytes = "HTTP/1.1 " + redirect + "\r\nContent-Length: 5\r\n\r\nmoved"};
        });
        std::string cookies = "sid=secret";
        std::string extraHeaders = c.extraHeaders;
        EXPECT_EQ(WebRequest(asked, {.method = c.method, .postText = "mima=secret", .cookies = &cookies,
                                     .extraHeaders = &extraHeaders}),
                  c.result)
            << c.name;

        if (c.receiver != Receiver::Other) {
            EXPECT_TRUE(other.Requests().empty()) << c.name;
        }
        if (c.receiver == Receiver::Nobody) continue;
        const std::vector<RecordedRequest> received = (c.receiver == Receiver::Other ? other : first).Requests();
        ASSERT_FALSE(received.empty()) << c.name;
        const RecordedRequest& landing = received.back();
        EXPECT_EQ(landing.requestLine, "GET /landing HTTP/1.1") << c.name;
        EXPECT_EQ(landing.body, "") << c.name;
        EXPECT_EQ(landing.HeaderValues("Referer"), c.referrer ? Strings{fill(*c.referrer)} : Strings{}) << c.name;
        EXPECT_EQ(landing.HeaderValues("X-Kept"), Strings{"1"}) << c.name;
        const bool sameOrigin = c.referrer == "{asked}";
        EXPECT_EQ(landing.HeaderValues("Cookie"), sameOrigin ? Strings{"sid=secret"} : Strings{}) << c.name;
        if (!sameOrigin) {
            const std::string text = landing.requestLine + "\r\n" + landing.headerText + landing.body;
            EXPECT_EQ(text.find("secret"), std::string::npos) << c.name << ":\n" << text;
            EXPECT_EQ(text.find("yonghu"), std::string::npos) << c.name << ":\n" << text;
        }
    }
}

}  // namespace
