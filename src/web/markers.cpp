#include "web/markers.h"

#include "web/byte_search.h"

namespace {

// The marker with every QuotePlaceholder, scanned from the first byte, replaced by one '"'.
std::string ReplaceQuotePlaceholders(std::string_view marker) {
    std::string replaced;
    replaced.reserve(marker.size());
    std::size_t from = 0;
    for (std::size_t at = marker.find(QuotePlaceholder); at != std::string_view::npos;
         at = marker.find(QuotePlaceholder, from)) {
        replaced.append(marker.substr(from, at - from));
        replaced.push_back('"');
        from = at + QuotePlaceholder.size();
    }
    replaced.append(marker.substr(from));
    return replaced;
}

// Whether c is trimmed from the ends of a header value: the space, and the tab that HTTP allows
// around a value as well.
bool IsHeaderBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string TextBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                        long long startPosition, MarkerCase markerCase) {
    // Positions count from 1; 0 and anything below it start at the first byte as well.
    const std::size_t from = startPosition > 1 ? static_cast<std::size_t>(startPosition - 1) : 0;
    if (from > text.size()) {
        return {};
    }
    const ByteSearcher left(ReplaceQuotePlaceholders(leftMarker), markerCase);
    const std::size_t leftAt = left.FindIn(text, from);
    if (leftAt == std::string_view::npos) {
        return {};
    }
    const std::size_t cutBegin = leftAt + left.NeedleSize();
    const ByteSearcher right(ReplaceQuotePlaceholders(rightMarker), markerCase);
    const std::size_t rightAt = right.FindIn(text, cutBegin);
    if (rightAt == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(cutBegin, rightAt - cutBegin));
}

std::string HeaderValue(std::string_view headerLine) {
    const std::size_t colon = headerLine.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string_view value = headerLine.substr(colon + 1);
    while (!value.empty() && IsHeaderBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && IsHeaderBlank(value.back())) {
        value.remove_suffix(1);
    }
    return std::string(value);
}
