/*
 * The constructor folds the needle and fills its border table. FindIn folds each text byte the
 * same way and, on a mismatch, falls back along that table instead of re-reading text, so each
 * text byte is looked at once.
 */
#include "web/byte_search.h"

ByteSearcher::ByteSearcher(std::string_view needle, MarkerCase markerCase)
    : m_needle(needle), m_border(needle.size(), 0), m_markerCase(markerCase) {
    // Folding happens here in the body rather than the initializer list, because Fold reads
    // m_markerCase, which is declared after m_needle.
    for (char& byte : m_needle) {
        byte = static_cast<char>(Fold(static_cast<unsigned char>(byte)));
    }
    std::size_t border = 0;
    for (std::size_t i = 1; i < m_needle.size(); ++i) {
        while (border > 0 && m_needle[i] != m_needle[border]) {
            border = m_border[border - 1];
        }
        if (m_needle[i] == m_needle[border]) {
            ++border;
        }
        // For "abab" the table becomes 0, 0, 1, 2.
        m_border[i] = border;
    }
}

unsigned char ByteSearcher::Fold(unsigned char byte) const {
    if (m_markerCase == MarkerCase::Respect) {
        return byte;
    }
    return static_cast<unsigned char>(LowerAscii(static_cast<char>(byte)));
}

std::size_t ByteSearcher::FindIn(std::string_view haystack, std::size_t from) const {
    if (from > haystack.size()) {
        return std::string_view::npos;
    }
    if (m_needle.empty()) {
        return from;
    }
    std::size_t matched = 0;
    for (std::size_t i = from; i < haystack.size(); ++i) {
        const char byte = static_cast<char>(Fold(static_cast<unsigned char>(haystack[i])));
        while (matched > 0 && byte != m_needle[matched]) {
            matched = m_border[matched - 1];
        }
        if (byte == m_needle[matched]) {
            ++matched;
        }
        if (matched == m_needle.size()) {
            // matched equals the needle size here, so this is where the match began; "ab" ending
            // at i = 4 starts at 3.
            return i + 1 - matched;
        }
    }
    return std::string_view::npos;
}

std::string LowerAsciiCopy(std::string_view text) {
    std::string lower(text);
    for (char& byte : lower) {
        byte = LowerAscii(byte);
    }
    return lower;
}
