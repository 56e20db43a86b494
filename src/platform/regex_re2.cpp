#include "platform/regex.h"

#include <re2/re2.h>

#include <optional>
#include <string>

namespace {

constexpr std::string_view MetaCharacters = "\\^$.|?*+()[]{}";

// A pattern that is a plain literal, one capturing group and another plain literal, as the
// playlist's `<mms (.*?) />`. Its literals take fixed byte counts at both ends of every match, so
// group 1 needs no search of its own: asking RE2 for a group over a long match would make it leave
// its DFA for its much slower NFA.
struct LiteralAffixes {
    std::string_view prefix;
    std::string_view suffix;
    // The group is `.*?`, which takes any bytes: a match is then the first prefix from the start of
    // the search, and the first suffix after it, found by plain substring searches.
    bool lazyAnything;
};

std::optional<LiteralAffixes> FindLiteralAffixes(std::string_view pattern) {
    std::size_t open = pattern.find('(');
    if (open == std::string_view::npos || pattern.substr(0, open).find_first_of(MetaCharacters) != std::string_view::npos ||
        pattern.substr(open + 1, 1) == "?") {
        return std::nullopt;
    }
    // Escapes and character classes can hide parentheses; a group that holds either is left to RE2.
    int depth = 0;
    std::size_t close = open;
    for (; close < pattern.size(); ++close) {
        char c = pattern[close];
        if (c == '\\' || c == '[') return std::nullopt;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
    }
    if (close >= pattern.size() || pattern.substr(close + 1).find_first_of(MetaCharacters) != std::string_view::npos) {
        return std::nullopt;
    }
    return LiteralAffixes{pattern.substr(0, open), pattern.substr(close + 1),
                          pattern.substr(open, close - open + 1) == "(.*?)"};
}

}  // namespace

struct Regex::Compiled {
    std::unique_ptr<RE2> re;
    std::optional<LiteralAffixes> affixes;  // its views point into re->pattern()
};

namespace {

// The next match of `prefix(.*?)suffix` from the start on; false when there is none.
bool FindLazyAnything(const LiteralAffixes& affixes, std::string_view text, std::size_t start, RegexMatch& match) {
    std::size_t prefixAt = text.find(affixes.prefix, start);
    if (prefixAt == std::string_view::npos) return false;
    std::size_t groupAt = prefixAt + affixes.prefix.size();
    std::size_t suffixAt = text.find(affixes.suffix, groupAt);
    if (suffixAt == std::string_view::npos) return false;
    match.offset = prefixAt;
    match.length = suffixAt + affixes.suffix.size() - prefixAt;
    match.groupOffset = groupAt;
    match.groupLength = suffixAt - groupAt;
    return true;
}

}  // namespace

Regex::Regex() = default;
Regex::~Regex() = default;
Regex::Regex(Regex&& other) noexcept = default;
Regex& Regex::operator=(Regex&& other) noexcept = default;

bool Regex::Compile(std::string_view pattern) {
    m_compiled.reset();
    RE2::Options options;
    // The texts are byte strings: Latin-1 lets `.` take any byte, so no byte sequence, valid UTF-8
    // or not, can cut a match short.
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_dot_nl(true);
    options.set_log_errors(false);
    auto re = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!re->ok()) return false;
    auto compiled = std::make_unique<Compiled>();
    compiled->affixes = re->NumberOfCapturingGroups() >= 1 ? FindLiteralAffixes(re->pattern()) : std::nullopt;
    compiled->re = std::move(re);
    m_compiled = std::move(compiled);
    return true;
}

std::vector<RegexMatch> Regex::FindAllMatches(std::string_view text) const {
    std::vector<RegexMatch> matches;
    if (!m_compiled) return matches;
    if (m_compiled->affixes && m_compiled->affixes->lazyAnything) {
        RegexMatch match;
        std::size_t start = 0;
        while (start <= text.size() && FindLazyAnything(*m_compiled->affixes, text, start, match)) {
            matches.push_back(match);
            start = match.offset + match.length + (match.length == 0 ? 1 : 0);
        }
        return matches;
    }
    const RE2& re = *m_compiled->re;
    const re2::StringPiece input(text.data(), text.size());
    // Group 1 is asked of RE2 only when the literals around it do not already tell where it lies.
    const int wanted = m_compiled->affixes || re.NumberOfCapturingGroups() < 1 ? 1 : 2;
    re2::StringPiece found[2];
    std::size_t start = 0;
    while (start <= text.size() && re.Match(input, start, text.size(), RE2::UNANCHORED, found, wanted)) {
        RegexMatch match;
        match.offset = static_cast<std::size_t>(found[0].data() - input.data());
        match.length = found[0].size();
        if (m_compiled->affixes) {
            match.groupOffset = match.offset + m_compiled->affixes->prefix.size();
            match.groupLength = match.length - m_compiled->affixes->prefix.size() - m_compiled->affixes->suffix.size();
        } else if (wanted == 2 && found[1].data() != nullptr) {
            match.groupOffset = static_cast<std::size_t>(found[1].data() - input.data());
            match.groupLength = found[1].size();
        }
        matches.push_back(match);
        start = match.offset + match.length + (match.length == 0 ? 1 : 0);
    }
    return matches;
}

std::string_view GetSubMatchText(const RegexMatch& match, std::string_view text, int group) {
    std::size_t offset = group == 0 ? match.offset : group == 1 ? match.groupOffset : RegexMatch::NoGroup;
    std::size_t length = group == 0 ? match.length : match.groupLength;
    if (offset == RegexMatch::NoGroup || offset > text.size() || length > text.size() - offset) return {};
    return text.substr(offset, length);
}
