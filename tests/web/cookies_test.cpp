/*
 * Checks the cookie helpers with tables of cases. MergeCookies folds the items a reply returned
 * into the stored text, CookieName takes an item's name, and RemoveDuplicateItems drops repeated
 * items from a separated list. Each row's name is streamed into the failure message so that a
 * failing row can be found. MergeCookies is checked three ways: on what it returns, and on the
 * text it leaves in each of its two arguments. A further test chains two merges, as successive
 * requests would.
 */
#include "web/cookies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row: the stored and received texts before the call, and the text that both the result and
// the stored argument must hold afterwards.
struct MergeCase {
    const char* name;
    std::string oldCookies;
    std::string newCookies;
    std::string merged;
    std::string newAfter;  // newCookies after the call: its former text without spaces
};

TEST(MergeCookiesTest, MergesReceivedItemsIntoOldOnes) {
    // Merged text lists the received items first, then the old ones that remain, joined by "; "
    // with every space dropped. An item whose value ends in lowercase "deleted" is a marker: it
    // appears nowhere in the result and removes every item of its name. Only the first old item of
    // a name survives. For example, "a=1; b=2" merged with "b=3; c=4" gives "b=3; c=4; a=1".
    const MergeCase cases[] = {
        {"both empty", "", "", "", ""},
        {"received item replaces the old one", "a=1; b=2", "b=3; c=4", "b=3; c=4; a=1", "b=3;c=4"},
        {"deletion marker drops the old item", "a=1; b=2", "b=deleted", "a=1", "b=deleted"},
        {"first of two old items of a name", "a=1; a=2", "", "a=1", ""},
        {"spaces removed, inside values too", "a = 1 ;b=x y", "", "a=1; b=xy", ""},
        {"received items of one name all remain", "", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
        {"identical received items collapse", "", "a=1; a=1", "a=1", "a=1;a=1"},
        {"names differ in letter case", "A=1", "a=2", "a=2; A=1", "a=2"},
        {"deletion test respects letter case", "a=1", "a=Deleted", "a=Deleted", "a=Deleted"},
        {"old marker blocks later old items", "a=deleted; a=5", "", "", ""},
        {"marker at the end of a value", "k=v=deleted", "", "", ""},
        {"word without an equals sign is no marker", "s=1", "deleted", "deleted; s=1", "deleted"},
        {"value holding an equals sign", "t=x=y", "", "t=x=y", ""},
        {"received marker of an unknown name", "a=1; b=2; a=3", "c=deleted", "a=1; b=2", "c=deleted"},
        {"identical old and received item", "a=1", "a=1", "a=1", "a=1"},
        {"empty items are skipped", ";a=1;;b=2;", " ; ", "a=1; b=2", ";"},
        {"item without an equals sign is all name", "flag; a=1", "flag=2", "flag=2; a=1", "flag=2"},
        {"only markers", "a=1", "a=deleted; b=deleted", "", "a=deleted;b=deleted"},
    };
    for (const auto& c : cases) {
        std::string oldCookies = c.oldCookies;
        std::string newCookies = c.newCookies;
        const std::string result = MergeCookies(oldCookies, newCookies);
        EXPECT_EQ(oldCookies, c.merged) << c.name;
        EXPECT_EQ(result, c.merged) << c.name;
        EXPECT_EQ(newCookies, c.newAfter) << c.name;
    }
}

// The first merge leaves "sid=2; lang=zh". In the second, the lang marker drops both the stored
// lang item and itself, so theme=dark leads and sid=2 follows.
TEST(MergeCookiesTest, MergedTextCarriesIntoTheNextRequest) {
    std::string cookies = "sid=1; lang=zh";
    std::string returned = "sid=2";
    MergeCookies(cookies, returned);
    returned = "lang=deleted; theme=dark";
    MergeCookies(cookies, returned);
    EXPECT_EQ(cookies, "theme=dark; sid=2");
}

struct NameCase {
    std::string item;
    std::string name;
};

// Only spaces are trimmed, so a leading tab stays part of the name. An item without an equals sign
// is all name.
TEST(CookieNameTest, TakesTheTrimmedTextBeforeTheFirstEqualsSign) {
    const NameCase cases[] = {
        {"a=1", "a"},      {"  a b  = 1", "a b"}, {"t=x=y", "t"}, {"flag", "flag"},
        {" flag ", "flag"}, {"=v", ""},            {"", ""},       {"\tx=1", "\tx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CookieName(c.item), c.name) << "'" << c.item << "'";
    }
}

struct DuplicateCase {
    const char* name;
    std::string listText;
    std::string separator;
    std::string expected;
};

// Items are the pieces between separators, empty ones included, and they are compared byte for
// byte. For example, "x,y,x,," splits into x, y, x and two empty items. Keeping x, y and one empty
// item gives "x,y,".
TEST(RemoveDuplicateItemsTest, KeepsFirstOccurrencesInPlace) {
    const DuplicateCase cases[] = {
        {"empty text", "", "; ", ""},
        {"no repeats", "a=1; b=2", "; ", "a=1; b=2"},
        {"later repeats go", "a; b; a; c; b", "; ", "a; b; c"},
        {"exact comparison", "a; A; a ", "; ", "a; A; a "},
        {"one item", "a", "; ", "a"},
        {"empty items are items", "a; ; ; b", "; ", "a; ; b"},
        {"separator at the end leaves an empty item", "a; ", "; ", "a; "},
        {"other separator", "x,y,x,,", ",", "x,y,"},
        {"long separator", "a<>b<>a", "<>", "a<>b"},
        {"empty separator keeps the text whole", "aa", "", "aa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveDuplicateItems(c.listText, c.separator), c.expected) << c.name;
    }
}

}  // namespace
