/*
 * Checks the two text scanners of the playlist parser on hand-written fragments: MarkerValue takes
 * a marker's quoted value out of an entry, and CategoryName takes a category's name from the text
 * that follows its opening. The tables fix that values come back raw, entities included, and that
 * a value without its closing quote yields empty text.
 */
#include "core/playlist_parse.h"

#include <gtest/gtest.h>

namespace {

struct MarkerCase {
    const char* name;
    std::string_view entryText;
    std::string_view title;
    std::string_view videoAddress;
};

const MarkerCase markerCases[] = {
    {"title then address", R"(Tit="A" Url="http://a.example/1")", "A", "http://a.example/1"},
    {"address then title", R"(Url="ftp://a.example/1" Tit="A")", "A", "ftp://a.example/1"},
    {"extra attributes", R"(Id="7" Tit="A" Size="3" Url="u")", "A", "u"},
    {"marker inside a longer name", R"(SubTit="B" Tit="A" Url="u")", "B", "u"},
    {"entity kept", R"(Tit="Tom &amp; Jerry" Url="a?b=1&amp;c=2")", "Tom &amp; Jerry", "a?b=1&amp;c=2"},
    {"empty values", R"(Tit="" Url="")", "", ""},
    {"no title marker", R"(Url="u")", "", "u"},
    {"no address marker", R"(Tit="A")", "A", ""},
    {"title without closing quote", R"(Url="u" Tit="A)", "", "u"},
    {"address without closing quote", R"(Tit="A" Url="u)", "A", ""},
    {"nothing", "", "", ""},
};

TEST(PlaylistParseTest, MarkersGiveTitleAndAddress) {
    for (const auto& c : markerCases) {
        EXPECT_EQ(MarkerValue(c.entryText, TitleMarker), c.title) << c.name;
        EXPECT_EQ(MarkerValue(c.entryText, AddressMarker), c.videoAddress) << c.name;
    }
}

// The name ends only at a quote followed directly by '>': a lone quote, as in the second case,
// stays part of the name, and text with no such pair gives an empty name.
TEST(PlaylistParseTest, CategoryNameEndsAtQuoteAndBracket) {
    EXPECT_EQ(CategoryName(R"(电影"><mms Tit="a" />)"), "电影");
    EXPECT_EQ(CategoryName(R"(A" kind="x"><mms />)"), R"(A" kind="x)");
    EXPECT_EQ(CategoryName(R"(">)"), "");
    EXPECT_EQ(CategoryName("no end of name <mms />"), "") << "a block without the name's end";
}

}  // namespace
