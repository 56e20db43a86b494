#pragma once
// Linear-time byte search (Knuth-Morris-Pratt), optionally folding A-Z onto a-z. The text routines
// search outside input for outside markers, so a naive search could be driven quadratic.

#include "web/marker_case.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ByteSearcher {
public:
    // Prepares a search for needle; the searcher keeps its own copy.
    ByteSearcher(std::string_view needle, MarkerCase markerCase);

    // The index of the first occurrence at or after from, or npos. An empty needle is found at from
    // itself while from lies within the text or just past its end.
    std::size_t FindIn(std::string_view haystack, std::size_t from = 0) const;

    std::size_t NeedleSize() const { return m_needle.size(); }

private:
    unsigned char Fold(unsigned char byte) const;

    std::string m_needle;  // folded when the search ignores letter case
    std::vector<std::size_t> m_border;  // m_border[i]: longest proper border of m_needle[0..i]
    MarkerCase m_markerCase;
};

// A-Z mapped onto a-z; every other byte unchanged.
inline char LowerAscii(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// A copy of text with A-Z mapped onto a-z.
std::string LowerAsciiCopy(std::string_view text);
