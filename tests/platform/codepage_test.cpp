/*
 * Tests MultiByteToWideChar and WideCharToMultiByte between UTF-8, GBK and the system code page. A
 * call with no output buffer returns the length that a second call then fills. An UpToFirstZero
 * length counts the terminating zero. An unpaired surrogate gets a substitute instead of failing
 * the call. Every failure, including empty input, returns 0.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(CodePageTest, SizeQueryThenConversion) {
    const std::string utf8 = "a澄\xF0\x9F\x98\x80";
    const auto length = static_cast<std::ptrdiff_t>(utf8.size());
    // Eight bytes become four UTF-16 units: one each for "a" and the CJK character, and a
    // surrogate pair for the last character.
    ASSERT_EQ(MultiByteToWideChar(Utf8CodePage, utf8.data(), length, nullptr, 0), 4);
    char16_t wide[4] = {};
    ASSERT_EQ(MultiByteToWideChar(Utf8CodePage, utf8.data(), length, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide, 4), u"a澄\U0001F600");

    // The round trip through SystemCodePage is expected to give back the same eight bytes, so this
    // test assumes the system code page is UTF-8.
    ASSERT_EQ(WideCharToMultiByte(SystemCodePage, wide, 4, nullptr, 0), length);
    std::string back(utf8.size(), '\0');
    ASSERT_EQ(WideCharToMultiByte(SystemCodePage, wide, 4, back.data(), length), length);
    EXPECT_EQ(back, utf8);
}

TEST(CodePageTest, UpToFirstZeroTakesTheZeroUnit) {
    // The count stops at the first zero and includes it, so "ab" and the zero make 3, and "cd" is
    // never read.
    EXPECT_EQ(MultiByteToWideChar(Utf8CodePage, "ab\0cd", UpToFirstZero, nullptr, 0), 3);
    EXPECT_EQ(WideCharToMultiByte(GbkCodePage, u"澄\0a", UpToFirstZero, nullptr, 0), 3);
    char gbk[3] = {'x', 'x', 'x'};
    ASSERT_EQ(WideCharToMultiByte(GbkCodePage, u"澄", UpToFirstZero, gbk, 3), 3);
    EXPECT_EQ(std::string(gbk, 3), "\xB3\xCE\0"s);
}

TEST(CodePageTest, GbkDecodesToUnicode) {
    const std::string gbk = "\xB3\xCE\xE1\xB0" "a";
    char16_t wide[3] = {};
    ASSERT_EQ(MultiByteToWideChar(GbkCodePage, gbk.data(), 5, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide, 3), u"澄岚a");
}

// The lone high surrogate still converts: UTF-8 puts three substitute bytes in its place, five in
// all, and GBK puts "?" there.
TEST(CodePageTest, UnpairedSurrogateHasNoForm) {
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    char utf8[8] = {};
    ASSERT_EQ(WideCharToMultiByte(Utf8CodePage, lone, 3, utf8, 8), 5);
    EXPECT_EQ(std::string(utf8, 5), "a\xEF\xBF\xBD" "b");
    char gbk[4] = {};
    ASSERT_EQ(WideCharToMultiByte(GbkCodePage, lone, 3, gbk, 4), 3);
    EXPECT_EQ(std::string(gbk, 3), "a?b");
}

TEST(CodePageTest, FailuresGiveZero) {
    char16_t wide[2];
    char bytes[2];
    EXPECT_EQ(MultiByteToWideChar(Utf8CodePage, "abc", 3, wide, 2), 0) << "output too small";
    // The one character needs three UTF-8 bytes, so a two-byte buffer fails with 0 instead of
    // truncating.
    EXPECT_EQ(WideCharToMultiByte(Utf8CodePage, u"澄", 1, bytes, 2), 0) << "output too small";
    EXPECT_EQ(WideCharToMultiByte(GbkCodePage, u"澄岚", 2, bytes, 2), 0) << "output too small, iconv";
    EXPECT_EQ(MultiByteToWideChar(12345, "abc", 3, nullptr, 0), 0) << "unknown code page";
    EXPECT_EQ(MultiByteToWideChar(Utf8CodePage, "abc", -2, nullptr, 0), 0) << "negative length";
    // Because 0 also marks failure, empty input cannot be told apart from an error by the count
    // alone.
    EXPECT_EQ(MultiByteToWideChar(Utf8CodePage, "", 0, nullptr, 0), 0) << "nothing to convert";
}

}  // namespace
