#include "platform/inet.h"

#include "platform/internal/curl_easy.h"
#include "platform/internal/inet_budget.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

using namespace inet_internal;

namespace {

constexpr long MaxAutomaticRedirects = 10;

// Lets the installed observer, if any, see a call.
template <class Call> void Tell(Call call) {
    if (InternetObserver* observer = CurrentInternetObserver()) call(*observer);
}

bool IsHostNameByte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte >= 0x80;
}

// A server name that can stand as the host of a URL: a host name or IPv4 address, or an IPv6
// address in brackets (hexadecimal digits, colons and the dots of an IPv4 tail), as an address
// writes it. curl refuses an IPv6 address that is malformed within these bytes.
bool IsServerName(std::string_view name) {
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        const std::string_view inside = name.substr(1, name.size() - 2);
        return inside.find(':') != std::string_view::npos &&
               std::all_of(inside.begin(), inside.end(), [](char byte) {
                   return std::isxdigit(static_cast<unsigned char>(byte)) || byte == ':' || byte == '.';
               });
    }
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char byte) {
        return IsHostNameByte(static_cast<unsigned char>(byte));
    });
}

// The http entry of a WinINet proxy list, without any "http://" in front; empty when there is none.
std::string HttpProxyOf(std::string_view list) {
    std::string chosen;
    while (!list.empty()) {
        std::size_t end = list.find_first_of(" ;");
        std::string_view entry = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
        std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (chosen.empty()) chosen = entry;  // serves every scheme unless an http entry says otherwise
        } else if (entry.substr(0, equals) == "http") {
            chosen = entry.substr(equals + 1);
        }
    }
    if (chosen.starts_with("http://")) chosen.erase(0, 7);
    return chosen;
}

// objectName as a URL path: bytes that may not stand in a URL are percent-encoded, the rest kept.
// "#" is one of them: objectName has no fragment, so a "#" in it is sent as a byte of the target.
std::string EncodeObjectName(std::string_view objectName) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    if (!objectName.starts_with('/')) encoded += '/';
    for (unsigned char byte : objectName) {
        if (byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '#' || byte == '<' || byte == '>' ||
            byte == '\\' || byte == '^' || byte == '`' || byte == '{' || byte == '|' || byte == '}') {
            encoded += '%';
            encoded += Hex[byte >> 4];
            encoded += Hex[byte & 0xF];
        } else {
            encoded += char(byte);
        }
    }
    return encoded;
}

}  // namespace

// The state of one request: one easy handle driven by a multi handle of its own, so the body can
// be handed out piece by piece while it arrives.
struct RequestTransfer {
    ~RequestTransfer() {
        // curl wants the easy handle out of the multi handle before either is cleaned up.
        if (added) curl_multi_remove_handle(multi.get(), easy.get());
        easy.reset();
        multi.reset();
    }

    CurlSlistPtr headerList;
    CurlEasyPtr easy;
    CurlMultiPtr multi;
    bool added = false;
    std::string url;
    std::string body;  // the optional data, kept alive for the whole transfer
    bool sent = false;
    bool finished = false;
    bool failed = false;
    std::string pending;  // body bytes received and not yet read
    std::size_t pendingRead = 0;
    std::string rawHeaders;        // the latest response's head, CR LF form
    bool headersComplete = false;  // rawHeaders holds a whole final head
    bool readingHead = true;       // false once the final head is whole: trailers may follow the body
    bool interimHead = false;      // rawHeaders is a 1xx head, which the real one replaces

    std::size_t Available() const { return pending.size() - pendingRead; }
    template <class Predicate> void DriveUntil(Predicate done);
};

struct InternetObject {
    enum class Kind { Internet, Connection, Request };

    explicit InternetObject(Kind k) : kind(k) {
        Tell([](InternetObserver& observer) { observer.HandleCreated(); });
    }
    ~InternetObject() {
        Tell([](InternetObserver& observer) { observer.HandleDestroyed(); });
    }
    InternetObject(const InternetObject&) = delete;
    InternetObject& operator=(const InternetObject&) = delete;

    Kind kind;
    std::string agent;
    std::string httpProxy;  // empty: direct
    std::string serverName;
    int serverPort = 0;
    std::string verb;
    std::string objectName;
    long httpVersion = CURL_HTTP_VERSION_1_1;
    std::string referrer;
    uint32_t flags = 0;
    std::unique_ptr<RequestTransfer> transfer;
};

void InternetObjectCloser::operator()(InternetObject* object) const {
    std::default_delete<InternetObject>()(object);
}

namespace {

InternetHandle NewHandle(InternetObject::Kind kind) {
    return InternetHandle(std::make_unique<InternetObject>(kind).release());
}

InternetObject* AsKind(const InternetHandle& handle, InternetObject::Kind kind) {
    return handle && handle->kind == kind ? handle.get() : nullptr;
}

size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<RequestTransfer*>(context);
    if (transfer->pendingRead == transfer->pending.size()) {
        transfer->pending.clear();
        transfer->pendingRead = 0;
    }
    transfer->pending.append(data, size * count);
    return size * count;
}

bool IsInterimStatusLine(std::string_view line) {
    std::size_t space = line.find(' ');
    return space != std::string_view::npos && line.substr(space + 1).starts_with('1');
}

// Keeps only the head of the latest response: a redirect or an interim 1xx answer is replaced by
// what follows it. The head ends at its blank line; what curl hands over after it is a chunked
// body's trailer, which no caller asked for. Lines are stored with CR LF whatever ending the server
// used.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<RequestTransfer*>(context);
    if (!transfer->readingHead) return size * count;
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->rawHeaders.clear();
        transfer->headersComplete = false;
        transfer->interimHead = IsInterimStatusLine(line);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    transfer->rawHeaders += line;
    transfer->rawHeaders += "\r\n";
    if (line.empty() && !transfer->interimHead) {
        transfer->headersComplete = true;
        transfer->readingHead = false;
    }
    return size * count;
}

// Called before each request of the transfer goes out, the first and each redirect followed: it
// takes a request from the thread's budgets or stops the transfer, and the next response brings a
// head of its own.
int OnRequestStarting(void* context, char* /*remoteIp*/, char* /*localIp*/, int /*remotePort*/, int /*localPort*/) {
    if (!InternetBudgetLedger::TakeRequest()) return CURL_PREREQFUNC_ABORT;
    auto* transfer = static_cast<RequestTransfer*>(context);
    transfer->readingHead = true;
    return CURL_PREREQFUNC_OK;
}

}  // namespace

template <class Predicate> void RequestTransfer::DriveUntil(Predicate done) {
    while (!finished && !done()) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            finished = failed = true;
            break;
        }
        if (running == 0) {
            int left = 0;
            CURLMsg* message = curl_multi_info_read(multi.get(), &left);
            failed = !message || message->msg != CURLMSG_DONE || message->data.result != CURLE_OK;
            finished = true;
            break;
        }
        if (done()) break;
        // curl shortens the wait to its own next time-out, so connect and idle limits still apply.
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
}

InternetHandle InternetOpen(std::string_view agent, uint32_t accessType, std::string_view proxyName,
                            std::string_view /*proxyBypass*/, uint32_t /*flags*/) {
    Tell([&](InternetObserver& observer) { observer.Opening(agent, accessType, proxyName); });
    if (accessType != INTERNET_OPEN_TYPE_DIRECT && accessType != INTERNET_OPEN_TYPE_PROXY &&
        accessType != INTERNET_OPEN_TYPE_PRECONFIG)
        return {};
    InternetHandle internet = NewHandle(InternetObject::Kind::Internet);
    internet->agent = agent;
    if (accessType == INTERNET_OPEN_TYPE_PROXY) internet->httpProxy = HttpProxyOf(proxyName);
    return internet;
}

InternetHandle InternetConnect(const InternetHandle& internet, std::string_view serverName, int serverPort,
                               std::string_view /*userName*/, std::string_view /*password*/, uint32_t service,
                               uint32_t /*flags*/, uintptr_t /*context*/) {
    Tell([&](InternetObserver& observer) { observer.Connecting(serverName, serverPort); });
    const InternetObject* parent = AsKind(internet, InternetObject::Kind::Internet);
    if (!parent || service != INTERNET_SERVICE_HTTP || serverPort < 1 || serverPort > 65535 ||
        !IsServerName(serverName))
        return {};
    InternetHandle connection = NewHandle(InternetObject::Kind::Connection);
    connection->agent = parent->agent;
    connection->httpProxy = parent->httpProxy;
    connection->serverName = serverName;
    connection->serverPort = serverPort;
    return connection;
}

InternetHandle HttpOpenRequest(const InternetHandle& connection, std::string_view verb, std::string_view objectName,
                               std::string_view version, std::string_view referrer,
                               const char* const* /*acceptTypes*/, uint32_t flags, uintptr_t /*context*/) {
    Tell([&](InternetObserver& observer) { observer.OpeningRequest(verb, objectName, version, flags); });
    const InternetObject* parent = AsKind(connection, InternetObject::Kind::Connection);
    if (!parent || verb.empty()) return {};
    InternetHandle request = NewHandle(InternetObject::Kind::Request);
    request->agent = parent->agent;
    request->httpProxy = parent->httpProxy;
    request->serverName = parent->serverName;
    request->serverPort = parent->serverPort;
    request->verb = verb;
    request->objectName = objectName;
    request->httpVersion = version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1;
    request->referrer = referrer;
    request->flags = flags;
    return request;
}

namespace {

// The caller's header lines as curl takes them, followed by entries that keep curl from adding
// headers of its own that the caller did not ask for. Null when memory ran out.
CurlSlistPtr BuildHeaderList(std::string_view headers) {
    CurlSlistPtr list;
    auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return false;
        list.release();
        list.reset(grown);
        return true;
    };
    // curl sends each entry as it stands, so a bare CR or LF inside one would put a broken line on
    // the wire; both end a line instead, as CR LF does.
    while (!headers.empty()) {
        std::size_t end = headers.find_first_of("\r\n");
        std::string line(headers.substr(0, end));
        headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        // curl reads "Name:" as "drop this header" and "Name;" as "send it empty".
        if (line.back() == ':') line.back() = ';';
        if (!append(line)) return {};
    }
    for (const char* suppressed : {"Expect:", "Accept:", "Content-Type:"}) {
        if (!append(suppressed)) return {};
    }
    return list;
}

// The limits of a transfer started now, its whole-request bound cut to the time the thread's
// budgets leave; none when they leave no request or no time.
std::optional<InternetLimits> TransferLimits() {
    InternetLimits limits = CurrentInternetLimits();
    if (!InternetBudgetLedger::HasRequestLeft()) return std::nullopt;
    if (std::optional<std::chrono::milliseconds> left = InternetBudgetLedger::TimeLeft()) {
        if (left->count() <= 0) return std::nullopt;
        limits.whole = std::min(limits.whole, *left);
    }
    return limits;
}

bool ConfigureTransfer(const InternetObject& request, RequestTransfer& transfer, const InternetLimits& limits,
                       std::string_view headers, const void* optional, std::size_t optionalLength) {
    const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
    CURL* easy = transfer.easy.get();
    transfer.url = (secure ? "https://" : "http://") + request.serverName + ":" +
                   std::to_string(request.serverPort) + EncodeObjectName(request.objectName);
    transfer.headerList = BuildHeaderList(headers);
    if (!transfer.headerList) return false;

    ApplyCommonOptions(easy, limits);
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    // The target goes out as the caller wrote it: "/a/../b" is not "/b" to every server.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, request.httpVersion);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList.get());
    if (!request.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.agent.c_str());
    if (!request.referrer.empty()) curl_easy_setopt(easy, CURLOPT_REFERER, request.referrer.c_str());
    if (!secure && !request.httpProxy.empty()) curl_easy_setopt(easy, CURLOPT_PROXY, request.httpProxy.c_str());

    const bool follow = (request.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxAutomaticRedirects);
    if (secure) curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestStarting);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);

    const bool withBody = optional != nullptr || request.verb == "POST";
    if (optional) transfer.body.assign(static_cast<const char*>(optional), optionalLength);
    if (withBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data());
    }
    if (request.verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.verb != (withBody ? "POST" : "GET")) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }
    return true;
}

}  // namespace

bool HttpSendRequest(const InternetHandle& request, std::string_view headers, const void* optional,
                     std::size_t optionalLength) {
    Tell([&](InternetObserver& observer) { observer.Sending(headers, optional, optionalLength); });
    InternetObject* object = AsKind(request, InternetObject::Kind::Request);
    if (!object || object->transfer) return false;
    object->transfer = std::make_unique<RequestTransfer>();
    RequestTransfer& transfer = *object->transfer;
    transfer.sent = true;
    const std::optional<InternetLimits> limits = TransferLimits();
    if (limits) {
        transfer.easy = NewCurlEasy();
        transfer.multi.reset(curl_multi_init());
    }
    if (!transfer.easy || !transfer.multi ||
        !ConfigureTransfer(*object, transfer, *limits, headers, optional, optionalLength) ||
        curl_multi_add_handle(transfer.multi.get(), transfer.easy.get()) != CURLM_OK) {
        transfer.finished = transfer.failed = true;
        return false;
    }
    transfer.added = true;
    transfer.DriveUntil([&transfer] { return transfer.Available() > 0; });
    return transfer.headersComplete;
}

bool InternetReadFile(const InternetHandle& request, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead) {
    *bytesRead = 0;
    InternetObject* object = AsKind(request, InternetObject::Kind::Request);
    if (!object || !object->transfer) return false;
    RequestTransfer& transfer = *object->transfer;
    transfer.DriveUntil([&transfer] { return transfer.Available() > 0; });
    uint32_t count = uint32_t(std::min<std::size_t>(transfer.Available(), bytesToRead));
    if (count == 0) return !transfer.failed;
    std::memcpy(buffer, transfer.pending.data() + transfer.pendingRead, count);
    transfer.pendingRead += count;
    *bytesRead = count;
    return true;
}

bool HttpQueryInfo(const InternetHandle& request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                   uint32_t* /*index*/) {
    InternetObject* object = AsKind(request, InternetObject::Kind::Request);
    if (!object || !object->transfer || infoLevel != HTTP_QUERY_RAW_HEADERS_CRLF) return false;
    const RequestTransfer& transfer = *object->transfer;
    if (!transfer.headersComplete) return false;
    const std::string& text = transfer.rawHeaders;
    if (*bufferLength < text.size() + 1) {
        *bufferLength = uint32_t(text.size() + 1);
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    static_cast<char*>(buffer)[text.size()] = '\0';
    *bufferLength = uint32_t(text.size());
    return true;
}

bool InternetCloseHandle(InternetHandle& handle) {
    if (!handle) return false;
    handle.reset();
    return true;
}
