#pragma once
// Regular expressions over RE2: RE2's syntax, searched over the bytes of a text, with `.` matching
// every byte, line breaks included. Every search takes time linear in the text, whatever the
// pattern and the text, so a hostile text cannot make a search hang.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// Where one match and its first capture group lie in the text that was searched, in bytes from 0.
struct RegexMatch {
    static constexpr std::size_t NoGroup = static_cast<std::size_t>(-1);

    std::size_t offset = 0;
    std::size_t length = 0;
    // NoGroup when the pattern has no group or group 1 took no part in the match.
    std::size_t groupOffset = NoGroup;
    std::size_t groupLength = 0;
};

// A compiled pattern. Move-only; a Regex that holds no valid pattern finds nothing.
class Regex {
public:
    Regex();
    ~Regex();
    Regex(Regex&& other) noexcept;
    Regex& operator=(Regex&& other) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Compiles the pattern in place of any earlier one; false, and nothing compiled, when the
    // pattern is not valid. Logs nothing.
    bool Compile(std::string_view pattern);

    // Every match of the pattern in the text, left to right and without overlap; after an empty
    // match the search goes on one byte further. Empty when nothing matches or nothing is compiled.
    std::vector<RegexMatch> FindAllMatches(std::string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

// The text of group 0 (the whole match) or group 1 of the match, cut from the text that was
// searched; empty when that group took no part or the match does not lie inside the text.
std::string_view GetSubMatchText(const RegexMatch& match, std::string_view text, int group);
