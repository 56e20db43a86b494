/*
 * Checks the text helpers that pick values out of fetched pages and header lines. TextBetween cuts
 * out the text between a left and a right marker, and HeaderValue takes what follows a header
 * line's first colon. Each table row's name is streamed into the failure message. A separate test
 * pins QuotePlaceholder, the marker text that TextBetween reads as a double quote.
 */
#include "web/markers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextBetweenCase {
    const char* name;
    std::string text;
    std::string leftMarker;
    std::string rightMarker;
    // Counted from 1. Any value at or below 1 means the first byte, and any value past the last
    // byte gives the empty text.
    long long startPosition;
    MarkerCase markerCase;
    std::string expected;
};

TEST(TextBetweenTest, CutsBetweenMarkers) {
    const std::string twice = "<b>one</b><b>two</b>";
    // The right marker is looked for only after the end of the left marker found, so a right
    // marker before it or inside it does not count. In "<b>one</b><b>two</b>", start 2 already
    // misses the first "<b>" at byte 1, so the cut comes after the second one at byte 11. Start 21
    // is one past the 20 bytes. The overlapping rows need a search that resumes after a partial
    // match: in "aaab-x]", "aab" begins at the second byte. Ignoring case folds only A to Z.
    const TextBetweenCase cases[] = {
        {"first left marker", twice, "<b>", "</b>", 0, MarkerCase::Ignore, "one"},
        {"start 1 is the first byte", twice, "<b>", "</b>", 1, MarkerCase::Ignore, "one"},
        {"start past the first marker", twice, "<b>", "</b>", 2, MarkerCase::Ignore, "two"},
        {"start on the second marker", twice, "<b>", "</b>", 11, MarkerCase::Ignore, "two"},
        {"negative start is the first byte", twice, "<b>", "</b>", -7, MarkerCase::Ignore, "one"},
        {"start just past the end", twice, "<b>", "</b>", 21, MarkerCase::Ignore, ""},
        {"start far past the end", twice, "<b>", "</b>", 1LL << 62, MarkerCase::Ignore, ""},
        {"right marker only before the left", "end]x[start", "[", "]", 0, MarkerCase::Ignore, ""},
        {"right marker only inside the left", "xaby", "ab", "b", 0, MarkerCase::Ignore, ""},
        {"markers adjacent", "key=[]", "[", "]", 0, MarkerCase::Ignore, ""},
        {"left marker missing", "abc", "[", "c", 0, MarkerCase::Ignore, ""},
        {"right marker missing", "[abc", "[", "]", 0, MarkerCase::Ignore, ""},
        {"capitals find lower case, text keeps its letters", "<title>Hello World</title>", "<TITLE>",
         "</TITLE>", 0, MarkerCase::Ignore, "Hello World"},
        {"capitals with case respected", "<title>Hello World</title>", "<TITLE>", "</TITLE>", 0,
         MarkerCase::Respect, ""},
        {"exact markers with case respected", "<title>Hi</title>", "<title>", "</title>", 0,
         MarkerCase::Respect, "Hi"},
        {"placeholder stands for a quote", "<a href=\"x.html\" id=\"k\">", "href=#引号", "#引号", 0,
         MarkerCase::Ignore, "x.html"},
        {"placeholder inside a longer marker", "say \"hi\" now", "y #引号", "#引号 n", 0, MarkerCase::Ignore,
         "hi"},
        {"only A-Z fold", "xÉy", "é", "y", 0, MarkerCase::Ignore, ""},
        {"status code of a redirect", "HTTP/1.1 301 Moved Permanently\r\n", "HTTP/1.1 ", " Moved", 0,
         MarkerCase::Ignore, "301"},
        {"empty text", "", "a", "b", 0, MarkerCase::Ignore, ""},
        {"empty left marker cuts from the start position", "abc", "", "c", 0, MarkerCase::Ignore, "ab"},
        {"empty left marker on the empty text", "", "", "", 0, MarkerCase::Ignore, ""},
        {"empty right marker gives the empty text", "abc", "a", "", 0, MarkerCase::Ignore, ""},
        {"overlapping left marker", "aaab-x]", "aab", "]", 0, MarkerCase::Ignore, "-x"},
        {"repeated prefix in the left marker", "ababac[x]", "abac[", "]", 0, MarkerCase::Ignore, "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.leftMarker, c.rightMarker, c.startPosition, c.markerCase), c.expected)
            << c.name;
    }
}

// Without the last two arguments, the search ignores case and starts at the first byte. The cut
// keeps the space that follows the colon.
TEST(TextBetweenTest, DefaultsIgnoreCaseFromTheFirstByte) {
    EXPECT_EQ(TextBetween("Set-Cookie: a=1; path=/", "set-cookie:", ";"), " a=1");
}

// Comparing the constant with explicit bytes fixes it as this UTF-8 text, independent of how the
// literals in this file are read.
TEST(TextBetweenTest, QuotePlaceholderIsTheUtf8Text) {
    EXPECT_EQ(QuotePlaceholder, "\x23\xE5\xBC\x95\xE5\x8F\xB7");
}

struct HeaderValueCase {
    const char* name;
    std::string line;
    std::string expected;
};

// Only spaces and tabs at both ends are trimmed. A line without a colon gives the empty text, and
// colons after the first stay in the value.
TEST(HeaderValueTest, TakesTheTrimmedTextAfterTheFirstColon) {
    const HeaderValueCase cases[] = {
        {"no colon", "Location", ""},
        {"line ends with its colon", "X-Empty:", ""},
        {"only spaces after the colon", "X-Empty:   ", ""},
        {"spaces at both ends", "Name:   value  ", "value"},
        {"inner spaces remain", "Name: a b ", "a b"},
        {"tabs are trimmed too", "Name:\t value\t", "value"},
        {"later colons remain", "Location: http://example.com:8080/a", "http://example.com:8080/a"},
        {"empty name", ":v", "v"},
        {"empty line", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeaderValue(c.line), c.expected) << c.name;
    }
}

}  // namespace
