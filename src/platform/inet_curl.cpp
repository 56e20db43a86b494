#include "platform/inet.h"

#include "platform/internal/curl_easy.h"
#include "platform/internal/inet_budget.h"
#include "platform/internal/inet_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

using namespace inet_internal;

namespace {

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

struct InternetObject {
    enum class Kind { Internet, Connection, Request };

    explicit InternetObject(Kind k) : kind(k) {}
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
    TransferLimits limits;  // its connect and stall limits; the whole bound is the layer's own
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

}  // namespace

InternetHandle InternetOpen(std::string_view agent, uint32_t accessType, std::string_view proxyName,
                            std::string_view /*proxyBypass*/, uint32_t /*flags*/) {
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
    const InternetObject* parent = AsKind(internet, InternetObject::Kind::Internet);
    if (!parent || service != INTERNET_SERVICE_HTTP || serverPort < 1 || serverPort > 65535 ||
        !IsServerName(serverName))
        return {};
    InternetHandle connection = NewHandle(InternetObject::Kind::Connection);
    connection->agent = parent->agent;
    connection->limits = parent->limits;
    connection->httpProxy = parent->httpProxy;
    connection->serverName = serverName;
    connection->serverPort = serverPort;
    return connection;
}

InternetHandle HttpOpenRequest(const InternetHandle& connection, std::string_view verb, std::string_view objectName,
                               std::string_view version, std::string_view referrer,
                               const char* const* /*acceptTypes*/, uint32_t flags, uintptr_t /*context*/) {
    const InternetObject* parent = AsKind(connection, InternetObject::Kind::Connection);
    if (!parent || verb.empty()) return {};
    InternetHandle request = NewHandle(InternetObject::Kind::Request);
    request->agent = parent->agent;
    request->limits = parent->limits;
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

// The limits of a transfer of the request sent now, its whole-transfer bound cut to the time the
// thread's budgets leave; none when they leave no request or no time.
std::optional<TransferLimits> LimitsForSend(const InternetObject& request) {
    if (!InternetBudgetLedger::HasRequestLeft()) return std::nullopt;
    TransferLimits limits = request.limits;
    if (std::optional<std::chrono::milliseconds> left = InternetBudgetLedger::TimeLeft()) {
        if (left->count() <= 0) return std::nullopt;
        limits.whole = std::min(limits.whole, *left);
    }
    return limits;
}

// The origin of the address asked for, as the redirects' addresses are compared with it.
Origin AskedOrigin(const InternetObject& request, std::string_view url) {
    if (std::optional<Origin> parsed = OriginOf(url)) return *parsed;
    const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
    std::string host = request.serverName;
    std::transform(host.begin(), host.end(), host.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return {.scheme = secure ? "https" : "http", .host = std::move(host), .port = request.serverPort};
}

bool ConfigureTransfer(const InternetObject& request, RequestTransfer& transfer, const TransferLimits& limits,
                       std::string_view headers, const void* optional, std::size_t optionalLength) {
    const bool secure = (request.flags & INTERNET_FLAG_SECURE) != 0;
    CURL* easy = transfer.easy.get();
    transfer.url = (secure ? "https://" : "http://") + request.serverName + ":" +
                   std::to_string(request.serverPort) + EncodeObjectName(request.objectName);
    transfer.headerList = BuildHeaderList(headers);
    if (!transfer.headerList) return false;

    // What the redirects that the transfer follows are made of. They are followed by the transfer
    // rather than by curl, which would send every line of the caller's wherever they lead.
    transfer.verb = request.verb;
    // A POST always carries a body, if an empty one.
    if (optional) {
        transfer.body.emplace(static_cast<const char*>(optional), optionalLength);
    } else if (request.verb == "POST") {
        transfer.body.emplace();
    }
    transfer.headers = headers;
    transfer.referrer = request.referrer;
    transfer.currentReferrer = request.referrer;
    transfer.httpProxy = request.httpProxy;
    transfer.secure = secure;
    transfer.followRedirects = (request.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    transfer.asked = AskedOrigin(request, transfer.url);
    transfer.deadline = std::chrono::steady_clock::now() + limits.whole;

    ApplyCommonOptions(easy, limits);
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    // The target goes out as the caller wrote it: "/a/../b" is not "/b" to every server.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, request.httpVersion);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList.get());
    if (!request.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.agent.c_str());
    if (!transfer.currentReferrer.empty()) curl_easy_setopt(easy, CURLOPT_REFERER, transfer.currentReferrer.c_str());
    if (!secure && !request.httpProxy.empty()) curl_easy_setopt(easy, CURLOPT_PROXY, request.httpProxy.c_str());
    ApplyVerb(easy, transfer.verb, transfer.body);
    ConnectCallbacks(transfer);
    return true;
}

}  // namespace

bool HttpSendRequest(const InternetHandle& request, std::string_view headers, const void* optional,
                     std::size_t optionalLength) {
    InternetObject* object = AsKind(request, InternetObject::Kind::Request);
    if (!object || object->transfer) return false;
    object->transfer = std::make_unique<RequestTransfer>();
    RequestTransfer& transfer = *object->transfer;
    transfer.sent = true;
    const std::optional<TransferLimits> limits = LimitsForSend(*object);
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
    transfer.WaitForBody();
    return transfer.headersComplete;
}

bool InternetReadFile(const InternetHandle& request, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead) {
    *bytesRead = 0;
    InternetObject* object = AsKind(request, InternetObject::Kind::Request);
    if (!object || !object->transfer) return false;
    RequestTransfer& transfer = *object->transfer;
    transfer.WaitForBody();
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

bool InternetSetOption(const InternetHandle& handle, uint32_t option, const void* buffer, uint32_t bufferLength) {
    uint32_t milliseconds = 0;
    if (!handle || !buffer || bufferLength != sizeof milliseconds) return false;
    std::memcpy(&milliseconds, buffer, sizeof milliseconds);
    if (milliseconds == 0) return false;
    if (option == INTERNET_OPTION_CONNECT_TIMEOUT) {
        handle->limits.connect = std::chrono::milliseconds(milliseconds);
    } else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) {
        handle->limits.stall = std::chrono::milliseconds(milliseconds);
    } else {
        return false;
    }
    return true;
}

bool InternetCloseHandle(InternetHandle& handle) {
    if (!handle) return false;
    handle.reset();
    return true;
}
