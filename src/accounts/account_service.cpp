/*
 * Builds the login and registration addresses and judges the service's reply. ServiceAddress sizes
 * one string for the longest possible result, then writes the scheme, MainHost, the service path
 * and each pair in the order given, encoding only the typed values, and hands the text over as a
 * SecretText.
 */
#include "accounts/account_service.h"

#include <initializer_list>

#include "core/addresses.h"

namespace {

// One key=value pair of a request's query; a typed value is encoded, the value of act is not.
struct QueryPair {
    std::string_view key;
    std::string_view value;
    // When false, the value is appended as it stands, so it must already be valid in a query.
    bool typed;
};

bool IsUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// The first pair follows '?', each later one '&'; an empty list gives the bare path.
SecretText ServiceAddress(std::initializer_list<QueryPair> pairs) {
    const std::string host = MainHost();
    // Room for the whole address first: a text that grew would leave copies of the password behind
    // in memory given back unwiped.
    std::size_t size = host.size() + 16 + AccountServicePath.size();
    for (const QueryPair& pair : pairs) {
        size += pair.key.size() + 2 + 3 * pair.value.size();
    }
    std::string address;
    address.reserve(size);
    address += "http://";
    address += host;
    address += AccountServicePath;
    char separator = '?';
    for (const QueryPair& pair : pairs) {
        address += separator;
        address += pair.key;
        address += '=';
        if (pair.typed) {
            AppendPercentEncoded(address, pair.value);
        } else {
            address += pair.value;
        }
        separator = '&';
    }
    // Moved, not copied, so no second copy of the text is left behind.
    return SecretText(std::move(address));
}

}  // namespace

void AppendPercentEncoded(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (unsigned char byte : text) {
        if (IsUnreserved(byte)) {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            // High nibble, then low: the byte 0x2F gives "%2F".
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        }
    }
}

SecretText LoginAddress(std::string_view account, std::string_view password) {
    return ServiceAddress({
        {"act", "login", false},
        {"yonghuming", account, true},
        {"mima", password, true},
    });
}

SecretText RegistrationAddress(std::string_view account, std::string_view password, std::string_view qq) {
    return ServiceAddress({
        {"act", "reg", false},
        {"yonghuming", account, true},
        {"mima", password, true},
        {"qq", qq, true},
    });
}

// A reply of "ok\n" or "OK" counts as refused.
bool IsAccepted(std::string_view reply) {
    return reply == AcceptedReply;
}
