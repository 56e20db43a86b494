#pragma once
// A small HTTP peer for tests: listens on 127.0.0.1 (or ::1) on a port of its own, serves every connection on
// a thread of its own, answers each request with raw bytes sent exactly as scripted (so any status
// line, repeated headers, zero bytes, huge or slow answers, resets and silence can be produced) and
// records every request it received.
//
//     LoopbackServer server(MakeResponse("200 OK", "Set-Cookie: a=1\r\n", "hello"));
//     ... point the client at server.Url("/path") ...
//     ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
//     EXPECT_EQ(server.Requests()[0].requestLine, "GET /path HTTP/1.1");
//
// Requests are read up to the blank line after the headers, plus a body of Content-Length bytes
// (chunked request bodies are not understood). The destructor stops the server: it closes every
// connection, ends every pending answer and joins every thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One request as it arrived, byte for byte.
struct RecordedRequest {
    std::string requestLine;  // the first line without its CR LF, e.g. "GET /a?b HTTP/1.1"
    std::string headerText;   // every header line after the request line, each ending in CR LF
    std::string body;         // the Content-Length bytes after the blank line
    int connection = 0;       // which accepted connection carried it, counted from 1

    // The method and the request target of the request line.
    std::string Method() const;
    std::string Target() const;
    // The values of every header line with this name (letter case ignored), spaces trimmed, in order.
    std::vector<std::string> HeaderValues(std::string_view name) const;
    // The first of HeaderValues(name), or the empty text when there is none.
    std::string Header(std::string_view name) const;
};

// What the server does after reading one request from a connection.
struct Reply {
    enum class Then {
        KeepOpen,  // wait for the next request on the same connection
        Close,     // close the connection normally; a client not told "Connection: close" may have
                   // sent its next request meanwhile, which is dropped unanswered (clients retry)
        Reset,     // close with a TCP reset (no orderly shutdown)
    };

    std::string bytes{};                        // sent first, exactly as they stand
    std::size_t fillerBytes = 0;                // then this many bytes of `filler` repeated, streamed (for
                                                // huge bodies; SIZE_MAX: until the client leaves)
    std::string filler = "x";                   // the bytes that the filler repeats
    std::chrono::milliseconds byteDelay{0};     // non-zero: `bytes` go out one byte at a time with this pause
    std::size_t delayFrom = 0;                  // with byteDelay: the bytes before this offset go out at once
    bool neverAnswer = false;                   // send nothing and hold the connection until the server stops
    Then then = Then::Close;
};

// Builds "HTTP/1.1 <status>\r\n<headerLines>Content-Length: <n>\r\n\r\n<body>"; headerLines are
// whole lines, each ending in CR LF.
std::string MakeResponse(std::string_view status, std::string_view headerLines, std::string_view body);

// The loopback address a server listens on.
enum class LoopbackAddress {
    IPv4,  // 127.0.0.1
    IPv6,  // ::1
};

class LoopbackServer {
public:
    // Chooses the reply to one request. Called on the connection's own thread, so it may run on
    // several threads at once; it must not call back into the server's waiting accessors.
    using Handler = std::function<Reply(const RecordedRequest&)>;

    // Starts listening and serving at once; aborts the test program when no socket can be opened.
    explicit LoopbackServer(Handler handler, LoopbackAddress address = LoopbackAddress::IPv4);
    // Answers every request with the same reply.
    explicit LoopbackServer(Reply reply);
    // Answers every request with these bytes, then closes the connection.
    explicit LoopbackServer(std::string response);
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The listening port.
    int Port() const { return m_port; }
    // "127.0.0.1:<port>", or "[::1]:<port>" on the IPv6 loopback address, as an address writes it.
    std::string HostAndPort() const;
    // "http://" followed by HostAndPort() and the path.
    std::string Url(std::string_view path = "/") const;

    // Replaces the handler for requests read from now on.
    void SetHandler(Handler handler);

    // A copy of every request received so far, in order of arrival.
    std::vector<RecordedRequest> Requests() const;
    // Waits until at least count requests have arrived; false when the time ran out first.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // How many connections were accepted so far.
    int ConnectionCount() const;
    // Waits until the client has cut at least count replies short, closing its connection before
    // they were sent whole; false when the time ran out first.
    bool WaitForRepliesCutShort(int count, std::chrono::milliseconds timeout) const;

private:
    struct Worker;

    void AcceptLoop();
    void ServeConnection(int fd, int connection);
    bool ReadRequest(int fd, std::string& pending, RecordedRequest& request);
    bool SendReply(int fd, const Reply& reply);
    bool SendAll(int fd, const char* data, std::size_t size) const;  // false when the peer left or the server stops
    bool WaitReadable(int fd, int timeoutMs) const;  // false when the server is stopping
    bool Stopping() const;
    void ReapFinishedWorkers();

    LoopbackAddress m_address;
    int m_listenFd = -1;
    int m_stopFds[2] = {-1, -1};  // a pipe whose read end turns readable when the server stops
    int m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_connections = 0;
    int m_repliesCutShort = 0;

    std::thread m_acceptThread;
};
