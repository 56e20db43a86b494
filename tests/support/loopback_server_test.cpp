/*
 * Checks the loopback HTTP server against a plain kernel socket client, with no HTTP code on the
 * client side. The tests cover: a scripted reply sent back byte for byte; a request split into
 * request line, headers and body; pipelined requests on one kept-open connection; a held
 * connection that must not block another; a destructor that must not wait on slow or endless
 * replies; and replies the client closed early being counted.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// A plain blocking client socket, so the server is checked against nothing but the kernel.
class Client {
public:
    explicit Client(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        // The five-second receive limit makes a silent server end Receive with what has arrived,
        // instead of hanging the test.
        timeval limit{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Client() { ::close(m_fd); }

    // MSG_NOSIGNAL makes a send to a closed peer fail with an error rather than raising SIGPIPE,
    // which would kill the whole test binary.
    void Send(const std::string& bytes) { ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

    // Reads until the server closes the connection (or the byte count is reached).
    std::string Receive(std::size_t atMost = std::string::npos) {
        std::string received;
        char chunk[4096];
        while (received.size() < atMost) {
            // The read size is capped by what is still wanted, so Receive(1) takes exactly one
            // byte and leaves the rest in the socket.
            ssize_t got = ::recv(m_fd, chunk, std::min(sizeof chunk, atMost - received.size()), 0);
            if (got <= 0) break;
            received.append(chunk, std::size_t(got));
        }
        return received;
    }

private:
    int m_fd = -1;
};

TEST(LoopbackServerTest, AnswersScriptedBytesExactlyAndRecordsTheRequest) {
    // The s suffix keeps the embedded NUL bytes, so the reply also checks that the server neither
    // stops at a NUL nor merges the repeated Location headers.
    const std::string response = "HTTP/1.0 301\r\nLocation: a\r\nLocation: b\r\n\r\n\0x\0"s;
    LoopbackServer server(response);
    Client client(server.Port());
    // The body "a\0b" is the three bytes that Content-Length announces; without the s suffix the
    // literal would end at the first NUL.
    client.Send("POST /p?q=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\ncookie: a\r\nCookie: b\r\n\r\na\0b"s);
    EXPECT_EQ(client.Receive(), response);

    // The recording is read only after the server reports one request, so the check does not
    // depend on how fast the reply was sent.
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    RecordedRequest request = server.Requests().at(0);
    EXPECT_EQ(request.requestLine, "POST /p?q=1 HTTP/1.1");
    EXPECT_EQ(request.Method(), "POST");
    EXPECT_EQ(request.Target(), "/p?q=1");
    EXPECT_EQ(request.headerText, "Host: h\r\nContent-Length: 3\r\ncookie: a\r\nCookie: b\r\n");
    EXPECT_EQ(request.body, "a\0b"s);
    // The lookup is expected to ignore case and to keep both values of the repeated header, in
    // order.
    EXPECT_EQ(request.HeaderValues("COOKIE"), (std::vector<std::string>{"a", "b"}));
}

TEST(LoopbackServerTest, KeepsTheConnectionOpenAndRoutesByPath) {
    LoopbackServer server([](const RecordedRequest& request) {
        return Reply{.bytes = MakeResponse("200 OK", "", request.Target()), .then = Reply::Then::KeepOpen};
    });
    Client client(server.Port());
    // Both requests go out in one send, so the server has to split pipelined requests on a single
    // connection.
    client.Send("GET /one HTTP/1.1\r\n\r\nGET /two HTTP/1.1\r\n\r\n");
    std::string first = MakeResponse("200 OK", "", "/one");
    std::string second = MakeResponse("200 OK", "", "/two");
    // The connection stays open, so an unbounded Receive would wait for the full five-second
    // limit; the expected size ends it as soon as both replies have arrived.
    EXPECT_EQ(client.Receive(first.size() + second.size()), first + second);
    std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both requests share the first connection; the test expects it to be numbered 1.
    EXPECT_EQ(requests[1].connection, 1);
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(LoopbackServerTest, ServesConnectionsConcurrently) {
    // The first connection is held unanswered; the second must still be served.
    LoopbackServer server([](const RecordedRequest& request) {
        if (request.Target() == "/hold") return Reply{.neverAnswer = true};
        return Reply{.bytes = MakeResponse("200 OK", "", "ok")};
    });
    Client holder(server.Port());
    holder.Send("GET /hold HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    Client client(server.Port());
    client.Send("GET /now HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.Receive(), MakeResponse("200 OK", "", "ok"));
    // Only two requests were ever sent, so waiting for three must fail; 10 ms is enough to show
    // that.
    EXPECT_FALSE(server.WaitForRequests(3, 10ms));
}

TEST(LoopbackServerTest, StopsWhileAnswersArePendingAndSendsHugeAndSlowReplies) {
    auto server = std::make_unique<LoopbackServer>([](const RecordedRequest& request) {
        if (request.Target() == "/slow") return Reply{.bytes = "HTTP/1.1 200 OK\r\n", .byteDelay = 1s};
        // 100u << 20 is 104,857,600 filler bytes, far more than the client reads.
        return Reply{.bytes = "HTTP/1.1 200 OK\r\n\r\n", .fillerBytes = 100u << 20};
    });
    Client slow(server->Port());
    slow.Send("GET /slow HTTP/1.1\r\n\r\n");
    EXPECT_EQ(slow.Receive(1), "H");
    Client huge(server->Port());
    huge.Send("GET /huge HTTP/1.1\r\n\r\n");
    // The head "HTTP/1.1 200 OK\r\n\r\n" is 19 bytes, and the 1000 bytes after it are expected to
    // be filler 'x's.
    EXPECT_EQ(huge.Receive(19 + 1000), "HTTP/1.1 200 OK\r\n\r\n" + std::string(1000, 'x'));
    // Neither the byte-by-byte reply nor the unread 100 MB may hold the destructor up.
    auto start = std::chrono::steady_clock::now();
    server.reset();
    // 900 ms is below the one-second byte delay, so the destructor may not wait for the slow
    // reply's next byte.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
}

TEST(LoopbackServerTest, CountsTheRepliesThatTheClientCutShort) {
    // SIZE_MAX filler makes a reply that cannot finish; only the client closing ends it.
    LoopbackServer server(Reply{.bytes = "HTTP/1.1 200 OK\r\n\r\n", .fillerBytes = SIZE_MAX});
    {
        Client client(server.Port());
        client.Send("GET /endless HTTP/1.1\r\n\r\n");
        EXPECT_EQ(client.Receive(19 + 100), "HTTP/1.1 200 OK\r\n\r\n" + std::string(100, 'x'));
    }
    // The client closed after 119 bytes when it left the block above.
    EXPECT_TRUE(server.WaitForRepliesCutShort(1, 5s));
}

}  // namespace
