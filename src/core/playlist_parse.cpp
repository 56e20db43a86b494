/*
 * Cuts names and marker values out of playlist text as views into that text, valid only while it
 * lives.
 */
#include "core/playlist_parse.h"

std::string_view CategoryName(std::string_view categoryBlock) {
    std::size_t end = categoryBlock.find("\">");
    return end == std::string_view::npos ? std::string_view{} : categoryBlock.substr(0, end);
}

std::string_view MarkerValue(std::string_view entryText, std::string_view marker) {
    std::size_t marked = entryText.find(marker);
    if (marked == std::string_view::npos) return {};
    std::size_t start = marked + marker.size();
    // For the entry text a Tit="X" b with the marker Tit=", start is 9 and the result is X.
    std::size_t end = entryText.find('"', start);
    return end == std::string_view::npos ? std::string_view{} : entryText.substr(start, end - start);
}
