#pragma once
// Private to src/platform: UTF-8 converted by hand, which the code page calls of codepage.h use for
// the system code page and for code page 65001.

#include <cstddef>
#include <cstring>

namespace codepage {

inline constexpr char16_t ReplacementCharacter = 0xFFFD;

// Where converted units go: counted only while no output is given, else copied while they fit.
template <typename Unit>
class Output {
public:
    Output(Unit* units, std::ptrdiff_t size) : m_units(size > 0 ? units : nullptr), m_size(size) {}

    // False once the output is full; the units that did not fit are dropped whole.
    bool Put(const Unit* units, std::ptrdiff_t count) {
        if (m_units) {
            if (m_count + count > m_size) {
                m_full = true;
                return false;
            }
            std::memcpy(m_units + m_count, units, sizeof(Unit) * static_cast<std::size_t>(count));
        }
        m_count += count;
        return true;
    }

    bool Put(Unit unit) { return Put(&unit, 1); }

    // The units written or counted; 0 when some did not fit.
    std::ptrdiff_t Result() const { return m_full ? 0 : m_count; }

private:
    Unit* m_units;
    std::ptrdiff_t m_size;
    std::ptrdiff_t m_count = 0;
    bool m_full = false;
};

// Decodes UTF-8 into UTF-16; each maximal part of an ill-formed sequence becomes one U+FFFD, as
// Unicode recommends and Windows does, and a zero byte a zero unit. Gives Result().
std::ptrdiff_t Utf8ToUtf16(const unsigned char* in, std::ptrdiff_t length, Output<char16_t>& out);

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD. Gives Result().
std::ptrdiff_t Utf16ToUtf8(const char16_t* in, std::ptrdiff_t length, Output<char>& out);

}  // namespace codepage
