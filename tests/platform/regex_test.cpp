/*
 * Tests Regex compiling and finding every match, checking the text of each match's group through
 * the Groups helper, which applies GetSubMatchText to each result of FindAllMatches. The cases
 * cover lazy matching from left to right, line breaks and raw bytes, empty matches, failed
 * compiles, a moved Regex, sub-matches that fall outside the text and a long input with no match.
 * One test compares two spellings of the same pattern, one with a bare literal prefix and one with
 * the prefix in a non-capturing group, and requires equal results.
 */
#include "platform/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Gives one string per match, in order, for the chosen group, where group 0 is the whole match. A
// group that took no part in a match gives "": in the "no group" case, "aa b a" gives {"", ""}.
std::vector<std::string> Groups(const Regex& regex, std::string_view text, int group) {
    std::vector<std::string> groups;
    for (const RegexMatch& match : regex.FindAllMatches(text)) {
        groups.emplace_back(GetSubMatchText(match, text, group));
    }
    return groups;
}

struct MatchCase {
    const char* name;
    const char* pattern;
    std::string text;
    std::vector<std::string> group1;
};

// group1 holds group 1 of each match in turn. In "abd e acd" the lone "e" matches the branch
// without a group, so its entry is "".
const MatchCase matchCases[] = {
    {"non-greedy, left to right", "<b>(.*?)</b>", "<b>x</b> <b>y</b>", {"x", "y"}},
    {"dot takes line breaks", "<b>(.*?)</b>", "<b>\r\nx\n</b>", {"\r\nx\n"}},
    {"dot takes any byte", "<b>(.*?)</b>", "<b>\xFF\xE6\0</b>"s, {"\xFF\xE6\0"s}},
    {"first end wins", "<b>(.*?)</b>", "<b><b>x</b></b>", {"<b>x"}},
    {"no match", "<b>(.*?)</b>", "<b>x</c>", {}},
    {"empty group", "<b>(.*?)</b>", "<b></b>", {""}},
    {"letter case counts", "<b>(.*?)</b>", "<B>x</B>", {}},
    // Patterns whose group RE2 has to find itself.
    {"group inside alternation", "a(b|c)d|e", "abd e acd", {"b", "", "c"}},
    {"group then more groups", "(x)(?:y)z", "xyz", {"x"}},
    {"escaped parenthesis", "\\((.*?)\\)", "(a)(b)", {"a", "b"}},
    {"class in group", "<([^>]*)>", "<a><b c>", {"a", "b c"}},
    {"quantified group", "(ab)+c", "ababc", {"ab"}},
    {"no group", "a+", "aa b a", {"", ""}},
};

TEST(RegexTest, FindsEveryMatchAndItsFirstGroup) {
    for (const auto& c : matchCases) {
        Regex regex;
        ASSERT_TRUE(regex.Compile(c.pattern)) << c.name;
        EXPECT_EQ(Groups(regex, c.text, 1), c.group1) << c.name;
    }
}

// `prefix(.*?)suffix` is found by substring searches; the same pattern with its prefix put in a
// group of its own goes through RE2, and both must agree.
TEST(RegexTest, LiteralSearchAgreesWithRe2) {
    // Each pair holds a pattern of the form prefix(.*?)suffix and the same pattern with its prefix
    // in "(?:...)". The texts include empty, overlapping, nested and unclosed cases, plus a zero
    // byte and 0xFF.
    const std::pair<const char*, const char*> patterns[] = {
        {"<mms (.*?) />", "(?:<mms )(.*?) />"},
        {"<Nodes name=\"(.*?)</Nodes>", "(?:<Nodes name=\")(.*?)</Nodes>"},
        {"a(.*?)", "(?:a)(.*?)"},
        {"(.*?)b", "(?:)(.*?)b"},
        {"(.*?)", "(?:)(.*?)"},
    };
    const std::string texts[] = {
        "", "a", "ab", "aab", "bab", "xa\nb ab", "<mms <mms a /> b />", "<mms  /><mms />",
        "<Nodes name=\"A\"><mms x /></Nodes></Nodes><Nodes name=\"<Nodes name=\"B\"></Nodes>",
        "<mms \0 \xFF />"s,
    };
    for (const auto& [literal, general] : patterns) {
        Regex fast;
        Regex slow;
        ASSERT_TRUE(fast.Compile(literal));
        ASSERT_TRUE(slow.Compile(general));
        for (const std::string& text : texts) {
            // Both the whole match and group 1 must agree, so the match bounds agree as well as
            // the group.
            for (int group : {0, 1}) {
                EXPECT_EQ(Groups(fast, text, group), Groups(slow, text, group)) << literal << " on " << text;
            }
        }
    }
}

TEST(RegexTest, EmptyMatchesMoveOn) {
    Regex regex;
    ASSERT_TRUE(regex.Compile("a*"));
    // In "baa", a* first matches empty before 'b', then "aa", then empty at the end. The search
    // steps past each empty match instead of repeating it.
    EXPECT_EQ(Groups(regex, "baa", 0), (std::vector<std::string>{"", "aa", ""}));
}

// A failed Compile leaves nothing usable, even after an earlier good pattern, and a default Regex
// finds nothing.
TEST(RegexTest, InvalidPatternCompilesNothing) {
    Regex regex;
    ASSERT_TRUE(regex.Compile("a(b)"));
    EXPECT_FALSE(regex.Compile("a(b"));
    EXPECT_TRUE(regex.FindAllMatches("ab").empty());
    EXPECT_TRUE(Regex().FindAllMatches("ab").empty());
}

TEST(RegexTest, MovedRegexKeepsItsPattern) {
    Regex first;
    ASSERT_TRUE(first.Compile("(b)"));
    Regex second = std::move(first);
    EXPECT_EQ(Groups(second, "abcb", 1), (std::vector<std::string>{"b", "b"}));
}

TEST(RegexTest, SubMatchOutsideTheTextIsEmpty) {
    // The group spans offsets 3 to 8, so "0123456789" gives "345678". The same span past the end
    // of "0123" gives "", and group 2, which the match does not hold, gives "".
    RegexMatch match{.offset = 2, .length = 8, .groupOffset = 3, .groupLength = 6};
    EXPECT_EQ(GetSubMatchText(match, "0123", 1), "");
    EXPECT_EQ(GetSubMatchText(match, "0123456789", 1), "345678");
    EXPECT_EQ(GetSubMatchText(match, "0123456789", 2), "");
}

// A search that cannot end must still return: RE2 keeps it linear, so ten megabytes of unclosed
// elements take one pass rather than one pass per start.
TEST(RegexTest, UnclosedElementsEndTheSearch) {
    std::string text;
    while (text.size() < 10'000'000) text += "<mms ";
    Regex regex;
    ASSERT_TRUE(regex.Compile("<mms (.*?) />"));
    EXPECT_TRUE(regex.FindAllMatches(text).empty());
}

}  // namespace
