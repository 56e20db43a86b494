#include "platform/inet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

constexpr long MaxAutomaticRedirects = 10;

struct EasyCloser {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCloser {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCloser>;
using MultiPtr = std::unique_ptr<CURLM, MultiCloser>;
using SlistPtr = std::unique_ptr<curl_slist, SlistCloser>;

std::atomic<int> g_openHandles{0};
std::atomic<long long> g_connectTimeoutMs{30'000};
std::atomic<long long> g_idleTimeoutS{30};
std::atomic<bool> g_recordCalls{false};
thread_local InternetCallTrace t_trace;

// This thread's record of its calls when recording is on; nullptr when it is off, as in the program,
// which so keeps no copy of an address or a header line once a request is over.
InternetCallTrace* Trace() {
    return g_recordCalls ? &t_trace : nullptr;
}

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHostNameByte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte >= 0x80;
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
std::string EncodeObjectName(std::string_view objectName) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string encoded;
    if (!objectName.starts_with('/')) encoded += '/';
    for (unsigned char byte : objectName) {
        if (byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '<' || byte == '>' || byte == '\\' ||
            byte == '^' || byte == '`' || byte == '{' || byte == '|' || byte == '}') {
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

    SlistPtr headerList;
    EasyPtr easy;
    MultiPtr multi;
    bool added = false;
    std::string url;
    std::string body;  // the optional data, kept alive for the whole transfer
    bool sent = false;
    bool finished = false;
    bool failed = false;
    std::string pending;  // body bytes received and not yet read
    std::size_t pendingRead = 0;
    std::string rawHeaders;  // the latest response's head, CR LF form
    bool headersComplete = false;

    std::size_t Available() const { return pending.size() - pendingRead; }
    template <class Predicate> void DriveUntil(Predicate done);
};

struct InternetObject {
    enum class Kind { Internet, Connection, Request };

    explicit InternetObject(Kind k) : kind(k) { ++g_openHandles; }
    ~InternetObject() { --g_openHandles; }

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
    delete object;
}

namespace {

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

// Keeps only the head of the latest response: a redirect or an interim 1xx answer is replaced by
// what follows it. Lines are stored with CR LF whatever ending the server used.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<RequestTransfer*>(context);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->rawHeaders.clear();
        transfer->headersComplete = false;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    transfer->rawHeaders += line;
    transfer->rawHeaders += "\r\n";
    if (line.empty()) transfer->headersComplete = true;
    return size * count;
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
    if (InternetCallTrace* trace = Trace()) {
        *trace = InternetCallTrace{};
        trace->agent = agent;
        trace->accessType = accessType;
        trace->proxyName = proxyName;
    }
    if (accessType != INTERNET_OPEN_TYPE_DIRECT && accessType != INTERNET_OPEN_TYPE_PROXY &&
        accessType != INTERNET_OPEN_TYPE_PRECONFIG)
        return {};
    InitialiseCurlOnce();
    InternetHandle internet(new InternetObject(InternetObject::Kind::Internet));
    internet->agent = agent;
    if (accessType == INTERNET_OPEN_TYPE_PROXY) internet->httpProxy = HttpProxyOf(proxyName);
    return internet;
}

InternetHandle InternetConnect(const InternetHandle& internet, std::string_view serverName, int serverPort,
                               std::string_view /*userName*/, std::string_view /*password*/, uint32_t service,
                               uint32_t /*flags*/, uintptr_t /*context*/) {
    if (InternetCallTrace* trace = Trace()) {
        trace->serverName = serverName;
        trace->serverPort = serverPort;
    }
    const InternetObject* parent = AsKind(internet, InternetObject::Kind::Internet);
    bool nameIsHost = !serverName.empty() && std::all_of(serverName.begin(), serverName.end(), [](char byte) {
        return IsHostNameByte(static_cast<unsigned char>(byte));
    });
    if (!parent || service != INTERNET_SERVICE_HTTP || serverPort < 1 || serverPort > 65535 || !nameIsHost)
        return {};
    InternetHandle connection(new InternetObject(InternetObject::Kind::Connection));
    connection->agent = parent->agent;
    connection->httpProxy = parent->httpProxy;
    connection->serverName = serverName;
    connection->serverPort = serverPort;
    return connection;
}

InternetHandle HttpOpenRequest(const InternetHandle& connection, std::string_view verb, std::string_view objectName,
                               std::string_view version, std::string_view referrer,
                               const char* const* /*acceptTypes*/, uint32_t flags, uintptr_t /*context*/) {
    if (InternetCallTrace* trace = Trace()) {
        trace->verb = verb;
        trace->objectName = objectName;
        trace->version = version;
        trace->requestFlags = flags;
    }
    const InternetObject* parent = AsKind(connection, InternetObject::Kind::Connection);
    if (!parent || verb.empty()) return {};
    InternetHandle request(new InternetObject(InternetObject::Kind::Request));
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
SlistPtr BuildHeaderList(std::string_view headers) {
    SlistPtr list;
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

bool ConfigureTransfer(const InternetObject& request, RequestTransfer& transfer, std::string_view headers,
                       const void* optional, std::size_t optionalLength) {
    const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
    CURL* easy = transfer.easy.get();
    transfer.url = (secure ? "https://" : "http://") + request.serverName + ":" +
                   std::to_string(request.serverPort) + EncodeObjectName(request.objectName);
    transfer.headerList = BuildHeaderList(headers);
    if (!transfer.headerList) return false;

    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, request.httpVersion);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList.get());
    if (!request.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.agent.c_str());
    if (!request.referrer.empty()) curl_easy_setopt(easy, CURLOPT_REFERER, request.referrer.c_str());
    // An empty proxy text also keeps curl from taking one from the environment.
    const bool viaProxy = !secure && !request.httpProxy.empty();
    curl_easy_setopt(easy, CURLOPT_PROXY, viaProxy ? request.httpProxy.c_str() : "");

    const bool follow = (request.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxAutomaticRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");

    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(g_connectTimeoutMs.load()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(g_idleTimeoutS.load()));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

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
    if (InternetCallTrace* trace = Trace()) {
        trace->headers = headers;
        trace->sentOptional = optional != nullptr;
        trace->optionalLength = optionalLength;
    }
    InternetObject* object = AsKind(request, InternetObject::Kind::Request);
    if (!object || object->transfer) return false;
    object->transfer = std::make_unique<RequestTransfer>();
    RequestTransfer& transfer = *object->transfer;
    transfer.sent = true;
    transfer.easy.reset(curl_easy_init());
    transfer.multi.reset(curl_multi_init());
    if (!transfer.easy || !transfer.multi || !ConfigureTransfer(*object, transfer, headers, optional, optionalLength) ||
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

void SetInternetTimeouts(InternetTimeouts timeouts) {
    g_connectTimeoutMs = timeouts.connect.count();
    g_idleTimeoutS = timeouts.idle.count();
}

void RecordInternetCalls(bool on) {
    g_recordCalls = on;
    if (!on) t_trace = InternetCallTrace{};
}

const InternetCallTrace& LastInternetCalls() {
    return t_trace;
}

int OpenInternetHandleCount() {
    return g_openHandles.load();
}
