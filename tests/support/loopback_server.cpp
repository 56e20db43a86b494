/*
 * Runs the HTTP peer declared in loopback_server.h. The constructor binds a loopback socket to a
 * port the kernel picks and starts one accept thread; that thread starts a worker thread for each
 * connection, and each worker reads requests, records them under m_mutex, wakes m_arrived and
 * sends whatever reply a copy of the handler chose. Every blocking wait also polls the read end of
 * m_stopFds, and the destructor only closes its write end, which wakes all of them at once. The
 * destructor then joins the accept thread before the workers, so no new worker appears while they
 * are being joined.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// ReadRequest checks this limit before each read, so pending may pass 1 << 20 (1,048,576) bytes by
// up to one 16384-byte chunk before it gives up.
constexpr std::size_t MaxRequestHead = 1 << 20;  // a request head beyond this is not a request

// Used only where the constructor cannot set up a socket or pipe; perror adds the text of errno.
[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::abort();
}

// The four-iterator std::equal returns false when the lengths differ, and only ASCII A to Z are
// folded, so "Content-Length" matches "content-length".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Only spaces and tabs are cut, from both ends: "  a b\t" gives "a b".
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// With no space, find gives npos and substr(0, npos) returns the whole line.
std::string RecordedRequest::Method() const {
    return requestLine.substr(0, requestLine.find(' '));
}

// The text between the first and second space: for "GET /a HTTP/1.1" start is 3 and end is 6,
// giving substr(4, 2), "/a". Without a second space it is the rest of the line.
std::string RecordedRequest::Target() const {
    std::size_t start = requestLine.find(' ');
    if (start == std::string::npos) return {};
    std::size_t end = requestLine.find(' ', start + 1);
    return requestLine.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Lines are split at CR LF, and a last line without one is still read; lines without a colon, such
// as the empty text after the final CR LF, are skipped.
std::vector<std::string> RecordedRequest::HeaderValues(std::string_view name) const {
    std::vector<std::string> values;
    std::string_view rest = headerText;
    while (!rest.empty()) {
        std::size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualsIgnoringCase(Trim(line.substr(0, colon)), name))
            values.emplace_back(Trim(line.substr(colon + 1)));
    }
    return values;
}

std::string RecordedRequest::Header(std::string_view name) const {
    std::vector<std::string> values = HeaderValues(name);
    return values.empty() ? std::string{} : values.front();
}

// The Content-Length is always added after headerLines, so one written in headerLines would be
// sent twice; a body "hello" gives "Content-Length: 5".
std::string MakeResponse(std::string_view status, std::string_view headerLines, std::string_view body) {
    std::string response = "HTTP/1.1 ";
    response += status;
    response += "\r\n";
    response += headerLines;
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    response += body;
    return response;
}

// finished is set by the worker thread as its last step and read by the accept thread in
// ReapFinishedWorkers, hence atomic.
struct LoopbackServer::Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
};

// address is zeroed, so the port bound is 0 and the kernel picks a free one; getsockname reads it
// back into m_port.
LoopbackServer::LoopbackServer(Handler handler, LoopbackAddress loopback)
    : m_address(loopback), m_handler(std::move(handler)) {
    const bool ipv6 = loopback == LoopbackAddress::IPv6;
    m_listenFd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) Fail("LoopbackServer: socket");
    int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
        auto* own = reinterpret_cast<sockaddr_in6*>(&address);
        own->sin6_family = AF_INET6;
        own->sin6_addr = in6addr_loopback;
        length = sizeof *own;
    } else {
        auto* own = reinterpret_cast<sockaddr_in*>(&address);
        own->sin_family = AF_INET;
        own->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *own;
    }
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0) Fail("LoopbackServer: bind");
    if (::listen(m_listenFd, 128) != 0) Fail("LoopbackServer: listen");
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    // Nothing is ever written to this pipe: the destructor's close of the write end makes the read
    // end report end of file, which poll shows as readable.
    if (::pipe2(m_stopFds, O_CLOEXEC) != 0) Fail("LoopbackServer: pipe");
    // Started last, once the socket, port and stop pipe that AcceptLoop uses are set.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::LoopbackServer(Reply reply)
    : LoopbackServer(Handler([reply = std::move(reply)](const RecordedRequest&) { return reply; })) {}

LoopbackServer::LoopbackServer(std::string response) : LoopbackServer(Reply{.bytes = std::move(response)}) {}

// The order matters: the accept thread is joined first so no worker is added after the swap, and
// workers are joined outside the lock because they take m_mutex while serving.
LoopbackServer::~LoopbackServer() {
    // Closing the write end wakes every poll that watches the read end, for good.
    ::close(m_stopFds[1]);
    m_acceptThread.join();
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto& worker : workers) worker->thread.join();
    ::close(m_listenFd);
    ::close(m_stopFds[0]);
}

std::string LoopbackServer::HostAndPort() const {
    return (m_address == LoopbackAddress::IPv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(m_port);
}

std::string LoopbackServer::Url(std::string_view path) const {
    return "http://" + HostAndPort() + std::string(path);
}

void LoopbackServer::SetHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// m_arrived is notified after each recorded request; wait_for returns the predicate's last value,
// so a count reached just as the time runs out still gives true.
bool LoopbackServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

int LoopbackServer::ConnectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// Shares m_arrived with WaitForRequests; ServeConnection notifies it after counting a cut-short
// reply too.
bool LoopbackServer::WaitForRepliesCutShort(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_repliesCutShort >= count; });
}

// A zero timeout makes this a check without waiting; a poll error (-1) also counts as stopping.
bool LoopbackServer::Stopping() const {
    pollfd stop{m_stopFds[0], POLLIN, 0};
    return ::poll(&stop, 1, 0) != 0;
}

// Returns true on timeout as well, since ready is 0 then; when the fd and the stop pipe are ready
// together, stopping wins.
bool LoopbackServer::WaitReadable(int fd, int timeoutMs) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopFds[0], POLLIN, 0}};
    for (;;) {
        int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[1].revents != 0) return false;
        return true;  // readable, hung up, or the time ran out: the caller finds out which
    }
}

void LoopbackServer::AcceptLoop() {
    for (;;) {
        // The only way out of the loop; a failed accept4 is skipped and the loop waits again.
        if (!WaitReadable(m_listenFd, -1)) return;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Joining finished threads before each new connection keeps m_workers from growing with
        // dead threads across a long test.
        ReapFinishedWorkers();
        auto worker = std::make_unique<Worker>();
        Worker* raw = worker.get();
        // The lock covers numbering, thread start and push_back together, so connections count
        // from 1 in order of acceptance and the destructor's swap sees every started worker; raw
        // stays valid because the unique_ptr lives in m_workers until the thread is joined.
        std::lock_guard lock(m_mutex);
        int connection = ++m_connections;
        raw->thread = std::thread([this, fd, connection, raw] {
            ServeConnection(fd, connection);
            raw->finished = true;
        });
        m_workers.push_back(std::move(worker));
    }
}

void LoopbackServer::ReapFinishedWorkers() {
    std::vector<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard lock(m_mutex);
        // stable_partition moves the finished workers to the end; their threads are joined outside
        // the lock, and they return quickly since finished is set as their last step.
        auto done = std::stable_partition(m_workers.begin(), m_workers.end(),
                                          [](const auto& worker) { return !worker->finished; });
        std::move(done, m_workers.end(), std::back_inserter(finished));
        m_workers.erase(done, m_workers.end());
    }
    for (auto& worker : finished) worker->thread.join();
}

void LoopbackServer::ServeConnection(int fd, int connection) {
    // pending carries bytes read past one request, such as a second request sent right behind it,
    // into the next ReadRequest on this connection.
    std::string pending;
    for (;;) {
        RecordedRequest request;
        request.connection = connection;
        if (!ReadRequest(fd, pending, request)) break;
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            // The request is recorded before the handler runs, so WaitForRequests may return while
            // the reply is still being made; the handler is copied under the lock so SetHandler
            // can replace it meanwhile, and is called outside it.
            m_requests.push_back(request);
            handler = m_handler;
        }
        m_arrived.notify_all();
        Reply reply = handler(request);
        if (reply.neverAnswer) {
            // Hold the connection until the server stops or the client gives up.
            char scratch[4096];
            // Reads and discards until the client closes (recv returns 0), a read fails, or the
            // server stops.
            while (WaitReadable(fd, -1) && ::recv(fd, scratch, sizeof scratch, 0) > 0) {}
            break;
        }
        if (!SendReply(fd, reply)) {
            // A reply breaks off either because the server stops or because the client left.
            if (!Stopping()) {
                std::lock_guard lock(m_mutex);
                ++m_repliesCutShort;
            }
            m_arrived.notify_all();
            break;
        }
        if (reply.then == Reply::Then::Reset) {
            // A linger of zero seconds makes the close after the loop send a reset instead of a
            // normal end.
            linger abortive{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            break;
        }
        if (reply.then == Reply::Then::Close) {
            ::shutdown(fd, SHUT_WR);
            // Wait for the client to close, reading what it sent meanwhile so that closing does not
            // turn into a reset. A client that sent another request on this connection (it may
            // take the connection for kept alive) is not answered: it sees the end at once.
            char scratch[4096];
            // Waits at most 2000 ms and reads once; whether the client closed or the time ran out,
            // the connection is then closed.
            if (WaitReadable(fd, 2000)) ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
            break;
        }
    }
    ::close(fd);
}

bool LoopbackServer::ReadRequest(int fd, std::string& pending, RecordedRequest& request) {
    char chunk[16384];
    auto readMore = [&] {
        if (!WaitReadable(fd, -1)) return false;
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        pending.append(chunk, std::size_t(got));
        return true;
    };
    std::size_t headEnd;
    // Returns false when the client closes before the head is whole, the server stops, or the head
    // grows past MaxRequestHead.
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        if (pending.size() > MaxRequestHead || !readMore()) return false;
    }
    std::size_t lineEnd = pending.find("\r\n");
    request.requestLine = pending.substr(0, lineEnd);
    // For "GET / HTTP/1.1\r\nA: b\r\n\r\n" lineEnd is 14 and headEnd 20, so headerText is
    // substr(16, 6), "A: b\r\n", keeping the last header's CR LF; with no headers both are 14 and
    // headerText is empty.
    request.headerText = pending.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
    pending.erase(0, headEnd + 4);

    std::size_t bodyLength = 0;
    std::string lengthText = request.Header("Content-Length");
    // When the header is missing or does not start with a number, from_chars leaves bodyLength at
    // 0, so no body is read.
    std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), bodyLength);
    while (pending.size() < bodyLength) {
        if (!readMore()) return false;
    }
    request.body = pending.substr(0, bodyLength);
    pending.erase(0, bodyLength);
    return true;
}

bool LoopbackServer::SendAll(int fd, const char* data, std::size_t size) const {
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE, and
        // MSG_DONTWAIT keeps each send from blocking so the stop pipe can be watched.
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A client that stops reading must not keep the server from stopping.
            pollfd fds[2] = {{fd, POLLOUT, 0}, {m_stopFds[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
            if (fds[1].revents != 0) return false;
            continue;
        }
        // A send of zero bytes is taken as a failure, which also ends the loop.
        if (sent <= 0) return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool LoopbackServer::SendReply(int fd, const Reply& reply) {
    if (reply.byteDelay.count() > 0) {
        // With a delay, the first delayFrom bytes go in one send, then one byte per pause; the
        // pause polls the stop pipe, so stopping returns false at once.
        std::size_t atOnce = std::min(reply.delayFrom, reply.bytes.size());
        if (!SendAll(fd, reply.bytes.data(), atOnce)) return false;
        for (char byte : std::string_view(reply.bytes).substr(atOnce)) {
            if (!SendAll(fd, &byte, 1)) return false;
            // Sleep by waiting on the stop pipe, so stopping the server ends the pause at once.
            pollfd stop{m_stopFds[0], POLLIN, 0};
            if (::poll(&stop, 1, int(reply.byteDelay.count())) != 0) return false;
        }
    } else if (!SendAll(fd, reply.bytes.data(), reply.bytes.size())) {
        return false;
    }
    // Whole repetitions of the pattern, so that every piece sent continues the one before it.
    std::string filler = reply.filler.empty() ? std::string("x") : reply.filler;
    while (filler.size() < (std::size_t(1) << 16)) filler += filler;
    for (std::size_t left = reply.fillerBytes; left > 0;) {
        std::size_t piece = std::min(left, filler.size());
        if (!SendAll(fd, filler.data(), piece)) return false;
        left -= piece;
    }
    return true;
}
