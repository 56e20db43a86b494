#include "core/host_value.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t MaxLabelSize = 63;
constexpr std::size_t MaxNameSize = 253;
constexpr int MaxPort = 65535;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AllOf(std::string_view text, bool (*test)(char)) {
    return std::all_of(text.begin(), text.end(), test);
}

// The pieces between the separators, empty ones included: "a..b" gives "a", "" and "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(at + 1);
    }
}

// Four decimal numbers from 0 to 255 with dots between. A leading zero is refused: browsers read
// "010" as the octal number 8, where a strict reader takes it for ten or for no number at all.
bool IsDottedQuad(std::string_view text) {
    const std::vector<std::string_view> numbers = Split(text, '.');
    return numbers.size() == 4 && std::all_of(numbers.begin(), numbers.end(), [](std::string_view number) {
               if (number.empty() || number.size() > 3 || !AllOf(number, IsDigit) ||
                   (number.size() > 1 && number.front() == '0')) {
                   return false;
               }
               int value = 0;
               for (char digit : number) {
                   value = value * 10 + (digit - '0');
               }
               return value <= 255;
           });
}

// One label of a host name: letters, digits and hyphens, 1 to 63 of them, no hyphen at either end.
bool IsLabel(std::string_view label) {
    const auto isLetterDigitOrHyphen = [](char c) { return IsLetter(c) || IsDigit(c) || c == '-'; };
    return !label.empty() && label.size() <= MaxLabelSize && AllOf(label, isLetterDigitOrHyphen) &&
           label.front() != '-' && label.back() != '-';
}

// A host name of labels with dots between, no dot at either end. Its last label begins with a
// letter, as every top-level domain's does: browsers read a name that ends in a number ("1.2.3",
// "0x7f.1", "2130706433") as an IPv4 address, which a strict reader looks up as a name instead, and
// the two would reach different machines. Names beyond ASCII are refused for a like reason (a
// browser converts them to their "xn--" form, another reader may not): that form is accepted.
bool IsHostName(std::string_view text) {
    if (text.empty() || text.size() > MaxNameSize) {
        return false;
    }
    const std::vector<std::string_view> labels = Split(text, '.');
    return std::all_of(labels.begin(), labels.end(), IsLabel) && IsLetter(labels.back().front());
}

// Counts the groups of one side of an IPv6 address's "::" into groups: empty, or groups of one to
// four hexadecimal digits with single colons between, the side that ends the address optionally
// ending in a dotted IPv4 address that counts as two groups. False when the side is none of these.
bool CountGroups(std::string_view side, bool endsTheAddress, int& groups) {
    if (side.empty()) {
        return true;
    }
    const std::vector<std::string_view> pieces = Split(side, ':');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        if (endsTheAddress && i + 1 == pieces.size() && piece.find('.') != std::string_view::npos) {
            if (!IsDottedQuad(piece)) {
                return false;
            }
            groups += 2;
        } else if (piece.empty() || piece.size() > 4 || !AllOf(piece, IsHexDigit)) {
            return false;
        } else {
            groups += 1;
        }
    }
    return true;
}

// The text between an IPv6 address's brackets: eight groups, or fewer with one "::" standing for
// the groups of zeros left out. A zone ("%eth0") is refused: browsers take no zone in an address.
bool IsIPv6Address(std::string_view text) {
    int groups = 0;
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        return CountGroups(text, true, groups) && groups == 8;
    }
    const std::string_view after = text.substr(gap + 2);
    return after.find("::") == std::string_view::npos && CountGroups(text.substr(0, gap), false, groups) &&
           CountGroups(after, true, groups) && groups <= 7;
}

// A port written in decimal digits with a value from 1 to 65535.
std::optional<int> ParsePort(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (char digit : digits) {
        if (!IsDigit(digit)) {
            return std::nullopt;
        }
        value = value * 10 + (digit - '0');
        if (value > MaxPort) {
            return std::nullopt;
        }
    }
    return value > 0 ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<std::string> ParseHostValue(std::string_view value) {
    std::string_view host;
    std::string_view rest;
    if (value.starts_with('[')) {
        // The colons inside the brackets are the address's own; a port can only follow them.
        const std::size_t close = value.find(']');
        if (close == std::string_view::npos || !IsIPv6Address(value.substr(1, close - 1))) {
            return std::nullopt;
        }
        host = value.substr(0, close + 1);
        rest = value.substr(close + 1);
    } else {
        const std::size_t colon = value.find(':');
        host = value.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
        if (!IsDottedQuad(host) && !IsHostName(host)) {
            return std::nullopt;
        }
    }
    std::string parsed(host);
    std::transform(parsed.begin(), parsed.end(), parsed.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (!rest.empty()) {
        const std::optional<int> port = rest.front() == ':' ? ParsePort(rest.substr(1)) : std::nullopt;
        if (!port) {
            return std::nullopt;
        }
        parsed += ':' + std::to_string(*port);
    }
    return parsed;
}
