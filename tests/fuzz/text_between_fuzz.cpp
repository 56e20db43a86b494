// TextBetween against a plain model of its steps, on any text, markers, start and case rule.

#include "fuzz_check.h"
#include "web/markers.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Copies the marker byte by byte, except that each whole QuotePlaceholder becomes one double
// quote; the scan moves past a replaced placeholder, so two placeholders never share bytes.
std::string ModelReplacePlaceholders(std::string_view marker) {
    std::string out;
    for (std::size_t i = 0; i < marker.size();) {
        if (marker.substr(i, QuotePlaceholder.size()) == QuotePlaceholder) {
            out.push_back('"');
            i += QuotePlaceholder.size();
        } else {
            out.push_back(marker[i++]);
        }
    }
    return out;
}

// Spells out the steps TextBetween is held to. Both markers get their placeholders replaced, and
// the start is 1-based. The left marker is searched from the start, and the right marker from just
// past the left marker's end. Any step that finds nothing gives an empty string.
std::string ModelTextBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                             long long startPosition, bool ignoreCase) {
    const std::string left = ModelReplacePlaceholders(leftMarker);
    const std::string right = ModelReplacePlaceholders(rightMarker);
    // Starts below 1 all mean the beginning: start 1 and start -5 both search from index 0, while
    // start 3 searches from index 2.
    const long long from = startPosition < 1 ? 0 : startPosition - 1;
    // Only a start beyond the end gives nothing at once; a start exactly at the size still
    // searches, so an empty left marker can match at the end.
    if (from > static_cast<long long>(text.size())) {
        return {};
    }
    const std::size_t leftAt = NaiveFind(text, left, static_cast<std::size_t>(from), ignoreCase);
    if (leftAt == std::string_view::npos) {
        return {};
    }
    const std::size_t cut = leftAt + left.size();
    const std::size_t rightAt = NaiveFind(text, right, cut, ignoreCase);
    if (rightAt == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(cut, rightAt - cut));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool ignoreCase = input.ConsumeBool();
    const long long startPosition =
        input.ConsumeBool() ? input.ConsumeIntegral<long long>() : input.ConsumeIntegralInRange<long long>(-2, 64);
    const std::string leftMarker = input.ConsumeRandomLengthString(24);
    const std::string rightMarker = input.ConsumeRandomLengthString(24);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string cut = TextBetween(text, leftMarker, rightMarker, startPosition,
                                        ignoreCase ? MarkerCase::Ignore : MarkerCase::Respect);
    FUZZ_CHECK(cut == ModelTextBetween(text, leftMarker, rightMarker, startPosition, ignoreCase));
    // A check that holds apart from the model: a non-empty cut always appears somewhere in the
    // text.
    FUZZ_CHECK(cut.empty() || text.find(cut) != std::string::npos);
    return 0;
}
