// MergeCookies and RemoveDuplicateItems against plain models that follow the merge step by step
// with the list routines, plus the invariants of the merged form.

#include "fuzz_check.h"
#include "web/cookies.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

namespace {

// The list routines as the merge's steps name them: a linear walk, names computed afresh each time.
bool ListContains(const std::vector<std::string>& items, const std::string& soughtText) {
    return std::find(items.begin(), items.end(), soughtText) != items.end();
}

bool CookieListHasName(const std::vector<std::string>& items, const std::string& soughtName) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& item) { return CookieName(item) == soughtName; });
}

// Splits at every occurrence of separator. Empty text gives no items, and an empty separator gives
// the text whole, so the loop below never advances by zero. With skipEmpty false, "a;;b;" on ";"
// gives "a", "", "b", "".
std::vector<std::string> SplitModel(const std::string& text, const std::string& separator, bool skipEmpty) {
    std::vector<std::string> items;
    if (text.empty()) {
        return items;
    }
    if (separator.empty()) {
        return {text};
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        const std::string item = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!(skipEmpty && item.empty())) {
            items.push_back(item);
        }
        if (at == std::string::npos) {
            return items;
        }
        from = at + separator.size();
    }
}

// Keeps the first copy of each item in its order and ends each kept item with separator. Example:
// "a,b,a" with "," builds "a,b," and then "a,b". Empty input gives no items, and the clamped
// resize leaves an empty result empty.
std::string ModelRemoveDuplicateItems(const std::string& listText, const std::string& separator) {
    std::vector<std::string> seen;
    std::string result;
    for (const std::string& item : SplitModel(listText, separator, false)) {
        if (!ListContains(seen, item)) {
            seen.push_back(item);
            result += item + separator;
        }
    }
    result.resize(result.size() - std::min(result.size(), separator.size()));
    return result;
}

// Received items come first, and an old item joins them only if no item of its name is there yet,
// so a received cookie replaces an old one of the same name. Spaces are stripped from both inputs
// before splitting.
std::string ModelMerge(std::string oldCookies, std::string newCookies) {
    std::erase(oldCookies, ' ');
    std::erase(newCookies, ' ');
    std::vector<std::string> working = SplitModel(newCookies, ";", true);
    for (const std::string& item : SplitModel(oldCookies, ";", true)) {
        if (!CookieListHasName(working, CookieName(item))) {
            working.push_back(item);
        }
    }
    std::string merged;
    for (const std::string& item : working) {
        if (!item.ends_with("=deleted")) {
            merged += item + "; ";
        }
    }
    // Drops the trailing "; ". The min keeps an empty result from underflowing when every item was
    // a deletion marker.
    merged.resize(merged.size() - std::min<std::size_t>(merged.size(), 2));
    return ModelRemoveDuplicateItems(merged, "; ");
}

void CheckMergedForm(const std::string& merged, const std::string& newCookies) {
    std::vector<std::string> items = SplitModel(merged, "; ", false);
    for (const std::string& item : items) {
        FUZZ_CHECK(!item.empty() && item.find_first_of(" ;") == std::string::npos);
        FUZZ_CHECK(!item.ends_with("=deleted"));
    }
    // Sorting lets adjacent_find detect duplicates and lets binary_search run below.
    std::sort(items.begin(), items.end());
    FUZZ_CHECK(std::adjacent_find(items.begin(), items.end()) == items.end());
    // Every received item that is no deletion marker survives the merge.
    for (const std::string& item : SplitModel(newCookies, ";", true)) {
        FUZZ_CHECK(item.ends_with("=deleted") || std::binary_search(items.begin(), items.end(), item));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string separator = input.ConsumeRandomLengthString(4);
    const std::string listText = input.ConsumeRandomLengthString(256);
    const std::string oldCookies = input.ConsumeRandomLengthString(512);
    const std::string newCookies = input.ConsumeRemainingBytesAsString();

    // Uses the raw separator and list, including an empty separator and empty text.
    FUZZ_CHECK(RemoveDuplicateItems(listText, separator) == ModelRemoveDuplicateItems(listText, separator));

    std::string mergedOld = oldCookies;
    std::string mergedNew = newCookies;
    // The merged result is expected both as the return value and in the first argument, with the
    // second argument left holding the received cookies stripped of spaces.
    const std::string result = MergeCookies(mergedOld, mergedNew);
    FUZZ_CHECK(result == mergedOld);
    FUZZ_CHECK(mergedOld == ModelMerge(oldCookies, newCookies));
    std::string strippedNew = newCookies;
    std::erase(strippedNew, ' ');
    FUZZ_CHECK(mergedNew == strippedNew);
    // Takes the stripped received text, so its items compare equal to the space-free merged items.
    CheckMergedForm(mergedOld, mergedNew);
    return 0;
}
