#include "core/playlist_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace std::string_literals;

struct ConversionCase {
    const char* name;
    std::string utf8;
    unsigned codePage;
    std::string expected;
};

const ConversionCase conversionCases[] = {
    {"empty input", "", SystemCodePage, ""},
    {"ASCII", "<Nodes name=\"A\">\r\n\tx y</Nodes>", SystemCodePage, "<Nodes name=\"A\">\r\n\tx y</Nodes>"},
    {"Chinese to GBK", "澄岚影匣 第一集", GbkCodePage, "\xB3\xCE\xE1\xB0\xD3\xB0\xCF\xBB \xB5\xDA\xD2\xBB\xBC\xAF"},
    // Three UTF-8 bytes for each two-byte UTF-16 unit: the text must not be cut at two per unit.
    {"Chinese in the system code page", "澄岚影匣第一集", SystemCodePage, "澄岚影匣第一集"},
    {"last byte inside a Chinese character", "<mms Tit=\"集", SystemCodePage, "<mms Tit=\"集"},
    {"trailing zero", "abc\0"s, SystemCodePage, "abc"},
    {"zero in the middle", "ab\0cd"s, SystemCodePage, "ab"},
    {"zero first", "\0abc"s, SystemCodePage, ""},
    {"byte-order mark goes through", "\xEF\xBB\xBF<a>", SystemCodePage, "\xEF\xBB\xBF<a>"},
    {"invalid byte", "a\xFF" "b", SystemCodePage, "a\xEF\xBF\xBD" "b"},
    {"truncated sequence at the end", "a\xE6\xBE", SystemCodePage, "a\xEF\xBF\xBD"},
    {"truncated sequence before ASCII", "\xE6\xBE" "a", SystemCodePage, "\xEF\xBF\xBD" "a"},
    {"overlong form, one per byte", "\xC0\xAF", SystemCodePage, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"encoded surrogate, one per byte", "\xED\xA0\x80", SystemCodePage, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"four-byte character", "\xF0\x9F\x98\x80", SystemCodePage, "\xF0\x9F\x98\x80"},
    {"no form in GBK", "a\xE0\xB8\x81" "b", GbkCodePage, "a?b"},
    {"surrogate pair without a GBK form is one character", "\xF0\x9F\x98\x80", GbkCodePage, "?"},
    {"invalid UTF-8 to GBK", "\xFF", GbkCodePage, "?"},
};

// Each case three ways: on bytes the caller keeps, on bytes it gives up, and in the two steps
// through UTF-16 that the one pass of the UTF-8 code page stands in for.
TEST(Utf8ToAnsiTest, ConvertsAsTheTableSays) {
    for (const auto& c : conversionCases) {
        std::string data = c.utf8;
        EXPECT_EQ(Utf8ToAnsi(data, c.codePage), c.expected) << c.name;
        EXPECT_EQ(data, c.utf8 + '\0') << c.name << ": the caller's data gains one zero byte";
        EXPECT_EQ(Utf8ToAnsi(std::string(c.utf8), c.codePage), c.expected) << c.name << ", bytes given up";
        std::string reference = c.utf8;
        EXPECT_EQ(Utf8ToAnsiThroughUtf16(reference, c.codePage), c.expected) << c.name << ", two steps";
        EXPECT_EQ(reference, c.utf8 + '\0') << c.name << ", two steps";
    }
}

TEST(Utf8ToAnsiTest, LongTextIsConvertedWhole) {
    std::string line = "<mms Tit=\"第一集\" Url=\"ed2k://|file|a.mkv|1|AB|/\" />\n";
    std::string data;
    for (int i = 0; i < 20'000; ++i) data += line;
    std::string expected = data;
    EXPECT_EQ(Utf8ToAnsi(data), expected);
}

// A playlist with nothing to replace is held once: the text given back is the file's bytes, in
// the same storage. Bytes with something to replace, or a zero byte, still convert as they would.
TEST(Utf8ToAnsiTest, BytesGivenUpBecomeTheTextInPlace) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string expected;
        bool sameStorage;
    };
    const std::string markup(4096, 'x');
    const Case cases[] = {
        {"well-formed", markup + "第一集", markup + "第一集", true},
        {"zero byte", markup + "\0ab"s, markup, true},
        {"ill-formed near the end", markup + "a\xFF", markup + "a\xEF\xBF\xBD", false},
        {"ill-formed, then a zero byte", "\xE6\xBE" + markup + "\0\xFF"s, "\xEF\xBF\xBD" + markup, false},
    };
    for (const Case& c : cases) {
        std::string bytes = c.utf8;
        const char* storage = bytes.data();
        const std::string text = Utf8ToAnsi(std::move(bytes));
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(text.data() == storage, c.sameStorage) << c.name;
    }
}

TEST(WideToAnsiTest, StopsAtTheFirstZeroUnit) {
    EXPECT_EQ(WideToAnsi(u"ab\0cd"s), "ab");
    EXPECT_EQ(WideToAnsi(u"澄岚\0"s, GbkCodePage), "\xB3\xCE\xE1\xB0");
    EXPECT_EQ(WideToAnsi(u""s), "");
}

}  // namespace
