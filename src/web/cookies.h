#pragma once
// Cookie texts: items of a name, "=" and a value, separated by ";".

#include <string>
#include <string_view>

// Merges received cookies into the old ones: newCookies loses every space, oldCookies becomes the
// merged text (received items first, then surviving old items, no deletion markers, no repeats,
// joined by "; "). Returns a copy of the merged text.
std::string MergeCookies(std::string& oldCookies, std::string& newCookies);

// The item's name: the text before its first "=" (all of it without one), spaces trimmed.
std::string CookieName(std::string_view item);

// listText with every repeated item removed, first occurrences kept in place.
std::string RemoveDuplicateItems(std::string_view listText, std::string_view separator);
