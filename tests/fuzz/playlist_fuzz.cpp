// The playlist parse without the window: the conversion, both patterns and the two markers, on any
// bytes. Checks the invariants the loader relies on, that the one-pass conversion gives what the two
// steps through UTF-16 give, and that the patterns' substring search finds what RE2 itself finds for
// the same patterns.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist_parse.h"
#include "core/playlist_text.h"
#include "fuzz_check.h"
#include "platform/regex.h"

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// The same pattern with its literal prefix in a group of its own, which RE2 has to search itself.
Regex ThroughRe2(std::string_view pattern) {
    Regex regex;
    const std::size_t open = pattern.find('(');
    FUZZ_CHECK(regex.Compile("(?:" + std::string(pattern.substr(0, open)) + ")" + std::string(pattern.substr(open))));
    return regex;
}

void CheckAgainstRe2(const Regex& regex, const Regex& throughRe2, std::string_view text) {
    const std::vector<RegexMatch> fast = regex.FindAllMatches(text);
    const std::vector<RegexMatch> slow = throughRe2.FindAllMatches(text);
    FUZZ_CHECK(fast.size() == slow.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        FUZZ_CHECK(fast[i].offset == slow[i].offset && fast[i].length == slow[i].length);
        FUZZ_CHECK(fast[i].groupOffset == slow[i].groupOffset && fast[i].groupLength == slow[i].groupLength);
    }
}

// The one-pass conversion of a UTF-8 code page, both for bytes the caller keeps and for bytes it
// gives up, against the two steps through UTF-16 it stands in for; a code page that is not UTF-8
// takes the two steps themselves.
void CheckAgainstTwoSteps(const std::string& input, unsigned codePage) {
    std::string reference = input;
    const std::string expected = Utf8ToAnsiThroughUtf16(reference, codePage);
    FUZZ_CHECK(reference == input + '\0');
    std::string kept = input;
    FUZZ_CHECK(Utf8ToAnsi(kept, codePage) == expected);
    FUZZ_CHECK(kept == input + '\0');
    FUZZ_CHECK(Utf8ToAnsi(std::string(input), codePage) == expected);
    FUZZ_CHECK(expected.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (unsigned codePage : {SystemCodePage, Utf8CodePage, GbkCodePage}) CheckAgainstTwoSteps(input, codePage);
    std::string bytes = input;
    const std::string text = Utf8ToAnsi(bytes);
    // The result is valid UTF-8 with nothing left to replace: converting it again changes nothing.
    std::string again = text;
    FUZZ_CHECK(Utf8ToAnsi(again) == text);
    FUZZ_CHECK(WellFormedUtf8(std::string_view(input)) == text);

    static const Regex categoryThroughRe2 = ThroughRe2(CategoryPattern);
    static const Regex entryThroughRe2 = ThroughRe2(EntryPattern);
    Regex categoryRegex;
    FUZZ_CHECK(categoryRegex.Compile(CategoryPattern));
    CheckAgainstRe2(categoryRegex, categoryThroughRe2, text);
    Regex entryRegex;
    FUZZ_CHECK(entryRegex.Compile(EntryPattern));
    for (const RegexMatch& block : categoryRegex.FindAllMatches(text)) {
        const std::string_view categoryBlock = GetSubMatchText(block, text, 1);
        FUZZ_CHECK(Inside(categoryBlock, text) && categoryBlock.find("</Nodes>") == std::string_view::npos);
        const std::string_view name = CategoryName(categoryBlock);
        FUZZ_CHECK(categoryBlock.substr(0, name.size()) == name && name.find("\">") == std::string_view::npos);
        CheckAgainstRe2(entryRegex, entryThroughRe2, categoryBlock);
        for (const RegexMatch& entry : entryRegex.FindAllMatches(categoryBlock)) {
            const std::string_view entryText = GetSubMatchText(entry, categoryBlock, 1);
            FUZZ_CHECK(Inside(entryText, categoryBlock) && entryText.find(" />") == std::string_view::npos);
            for (std::string_view marker : {TitleMarker, AddressMarker}) {
                const std::string_view value = MarkerValue(entryText, marker);
                FUZZ_CHECK(Inside(value, entryText) && value.find('"') == std::string_view::npos);
            }
        }
    }
    return 0;
}
