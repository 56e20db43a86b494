#include "web/cookies.h"

#include "web/byte_search.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::string_view DeletionMarker = "=deleted";
constexpr std::string_view MergedSeparator = "; ";

void RemoveSpaces(std::string& text) {
    std::erase(text, ' ');
}

// The items of a cookie text split at ";". An empty piece (";;", or ";" at either end) is no cookie
// and is skipped, so the merged text never shows an empty place. The views point into text.
std::vector<std::string_view> SplitCookieItems(std::string_view text) {
    std::vector<std::string_view> items;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find(';', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > from) {
            items.push_back(text.substr(from, end - from));
        }
        from = end + 1;
    }
    return items;
}

// An item that tells that the cookie of its name is to be dropped; letter case counts.
bool IsDeletionMarker(std::string_view item) {
    return item.ends_with(DeletionMarker);
}

// The name part of an item, before its first "=", with spaces at both ends removed.
std::string_view CookieNameView(std::string_view item) {
    std::string_view name = item.substr(0, item.find('='));
    while (!name.empty() && name.front() == ' ') {
        name.remove_prefix(1);
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

}  // namespace

std::string MergeCookies(std::string& oldCookies, std::string& newCookies) {
    RemoveSpaces(oldCookies);
    RemoveSpaces(newCookies);

    // Received items all stay; an old item joins only while no item of its name is there yet, so a
    // received item replaces every old one of its name and the first of several old ones wins.
    std::vector<std::string_view> working = SplitCookieItems(newCookies);
    const std::vector<std::string_view> oldItems = SplitCookieItems(oldCookies);
    std::unordered_set<std::string_view> names;
    names.reserve(working.size() + oldItems.size());
    for (std::string_view item : working) {
        names.insert(CookieNameView(item));
    }
    for (std::string_view item : oldItems) {
        if (names.insert(CookieNameView(item)).second) {
            working.push_back(item);
        }
    }

    // Deletion markers have done their work by blocking the old items of their name.
    std::string merged;
    for (std::string_view item : working) {
        if (!IsDeletionMarker(item)) {
            if (!merged.empty()) {
                merged.append(MergedSeparator);
            }
            merged.append(item);
        }
    }
    oldCookies = RemoveDuplicateItems(merged, MergedSeparator);
    return oldCookies;
}

std::string CookieName(std::string_view item) {
    return std::string(CookieNameView(item));
}

std::string RemoveDuplicateItems(std::string_view listText, std::string_view separator) {
    if (listText.empty()) {
        return {};
    }
    if (separator.empty()) {
        return std::string(listText);  // nothing to split at: one item
    }
    // A hash set of the items already kept, so that long lists stay linear.
    const ByteSearcher separatorSearch(separator, MarkerCase::Respect);
    std::unordered_set<std::string_view> seen;
    std::string result;
    result.reserve(listText.size());
    bool first = true;
    std::size_t from = 0;
    while (true) {
        std::size_t end = separatorSearch.FindIn(listText, from);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = listText.size();
        }
        const std::string_view item = listText.substr(from, end - from);
        if (seen.insert(item).second) {
            if (!first) {
                result.append(separator);
            }
            result.append(item);
            first = false;
        }
        if (last) {
            return result;
        }
        from = end + separator.size();
    }
}
