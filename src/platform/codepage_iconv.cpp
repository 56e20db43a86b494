#include "platform/codepage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// UTF-8, the system code page, is converted by hand: it is an algorithm rather than a table, and the
// playlist goes through it twice in full on every load, where iconv's generic path costs several
// times as much. Every other code page goes through iconv.

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;
constexpr char DefaultCharacter = '?';

bool IsUtf8(unsigned codePage) {
    return codePage == SystemCodePage || codePage == Utf8CodePage;
}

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

    std::ptrdiff_t Result() const { return m_full ? 0 : m_count; }

private:
    Unit* m_units;
    std::ptrdiff_t m_size;
    std::ptrdiff_t m_count = 0;
    bool m_full = false;
};

// The length of a well-formed UTF-8 sequence that starts with the lead byte, and the range its
// second byte must lie in (which rules out overlong forms, surrogates and values above U+10FFFF);
// length 0 for a byte that cannot start a sequence.
struct LeadByte {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

LeadByte ClassifyLead(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Decodes UTF-8. Each maximal part of an ill-formed sequence becomes one U+FFFD, as Unicode
// recommends and Windows does.
std::ptrdiff_t Utf8ToUtf16(const unsigned char* in, std::ptrdiff_t length, Output<char16_t>& out) {
    std::ptrdiff_t i = 0;
    while (i < length) {
        // Runs of ASCII, eight bytes at a time: most of a playlist is markup.
        while (i + 8 <= length) {
            std::uint64_t block;
            std::memcpy(&block, in + i, sizeof block);
            if (block & 0x8080808080808080ULL) break;
            char16_t units[8];
            for (int k = 0; k < 8; ++k) units[k] = in[i + k];
            if (!out.Put(units, 8)) return out.Result();
            i += 8;
        }
        if (i >= length) break;
        unsigned char lead = in[i];
        if (lead < 0x80) {
            if (!out.Put(lead)) return out.Result();
            ++i;
            continue;
        }
        LeadByte form = ClassifyLead(lead);
        char32_t codePoint = form.length == 2 ? lead & 0x1F : form.length == 3 ? lead & 0x0F : lead & 0x07;
        int taken = 1;
        bool wellFormed = form.length != 0;
        while (wellFormed && taken < form.length) {
            if (i + taken >= length) {
                wellFormed = false;
                break;
            }
            unsigned char next = in[i + taken];
            unsigned char low = taken == 1 ? form.secondLow : 0x80;
            unsigned char high = taken == 1 ? form.secondHigh : 0xBF;
            if (next < low || next > high) {
                wellFormed = false;
                break;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
            ++taken;
        }
        i += taken;
        bool room;
        if (!wellFormed) {
            room = out.Put(ReplacementCharacter);
        } else if (codePoint >= 0x10000) {
            char32_t offset = codePoint - 0x10000;
            const char16_t pair[2] = {char16_t(0xD800 + (offset >> 10)), char16_t(0xDC00 + (offset & 0x3FF))};
            room = out.Put(pair, 2);
        } else {
            room = out.Put(char16_t(codePoint));
        }
        if (!room) return out.Result();
    }
    return out.Result();
}

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::ptrdiff_t Utf16ToUtf8(const char16_t* in, std::ptrdiff_t length, Output<char>& out) {
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        // Runs of ASCII, eight units at a time.
        while (i + 8 <= length) {
            std::uint64_t blocks[2];
            std::memcpy(blocks, in + i, sizeof blocks);
            if ((blocks[0] | blocks[1]) & 0xFF80FF80FF80FF80ULL) break;
            char bytes[8];
            for (int k = 0; k < 8; ++k) bytes[k] = static_cast<char>(in[i + k]);
            if (!out.Put(bytes, 8)) return out.Result();
            i += 8;
        }
        if (i >= length) break;
        char32_t codePoint = in[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            bool paired = codePoint <= 0xDBFF && i + 1 < length && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
            if (paired) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (in[i + 1] - 0xDC00);
                ++i;
            } else {
                codePoint = ReplacementCharacter;
            }
        }
        char bytes[4];
        int count;
        if (codePoint < 0x80) {
            bytes[0] = char(codePoint);
            count = 1;
        } else if (codePoint < 0x800) {
            bytes[0] = char(0xC0 | (codePoint >> 6));
            bytes[1] = char(0x80 | (codePoint & 0x3F));
            count = 2;
        } else if (codePoint < 0x10000) {
            bytes[0] = char(0xE0 | (codePoint >> 12));
            bytes[1] = char(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[2] = char(0x80 | (codePoint & 0x3F));
            count = 3;
        } else {
            bytes[0] = char(0xF0 | (codePoint >> 18));
            bytes[1] = char(0x80 | ((codePoint >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((codePoint >> 6) & 0x3F));
            bytes[3] = char(0x80 | (codePoint & 0x3F));
            count = 4;
        }
        if (!out.Put(bytes, count)) break;
    }
    return out.Result();
}

struct IconvCloser {
    void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

constexpr const char* NativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

IconvHandle OpenConversion(const char* to, const char* from) {
    iconv_t descriptor = iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return IconvHandle(descriptor);
}

std::string IconvName(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

// Runs iconv over the whole input in steps through a small buffer. When a piece of the input
// cannot be converted, replace() is told how many input bytes are left and gives the units that
// stand for it and how many bytes they replace.
template <typename Unit, typename Replace>
std::ptrdiff_t ConvertWithIconv(iconv_t descriptor, const char* input, std::size_t inputBytes, Output<Unit>& out,
                                Replace replace) {
    char* in = const_cast<char*>(input);  // iconv's signature; it does not write the input
    std::size_t inLeft = inputBytes;
    Unit buffer[1024];
    while (inLeft > 0) {
        char* step = reinterpret_cast<char*>(buffer);
        std::size_t stepLeft = sizeof buffer;
        std::size_t result = iconv(descriptor, &in, &inLeft, &step, &stepLeft);
        int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        std::ptrdiff_t produced = (sizeof buffer - stepLeft) / sizeof(Unit);
        if (!out.Put(buffer, produced)) return out.Result();
        if (error == EILSEQ || error == EINVAL) {
            auto [unit, skipped] = replace(static_cast<const unsigned char*>(static_cast<void*>(in)), inLeft);
            if (!out.Put(unit)) return out.Result();
            in += skipped;
            inLeft -= skipped;
        } else if (error != 0 && error != E2BIG) {
            break;
        }
    }
    // A stateful code page may owe bytes that return it to its initial shift state.
    char* step = reinterpret_cast<char*>(buffer);
    std::size_t stepLeft = sizeof buffer;
    iconv(descriptor, nullptr, nullptr, &step, &stepLeft);
    out.Put(buffer, (sizeof buffer - stepLeft) / sizeof(Unit));
    return out.Result();
}

std::ptrdiff_t InputLength(const char* input, std::ptrdiff_t length) {
    return length == UpToFirstZero ? static_cast<std::ptrdiff_t>(std::strlen(input)) + 1 : length;
}

std::ptrdiff_t InputLength(const char16_t* input, std::ptrdiff_t length) {
    if (length != UpToFirstZero) return length;
    std::ptrdiff_t units = 0;
    while (input[units] != 0) ++units;
    return units + 1;
}

}  // namespace

std::ptrdiff_t MultiByteToWideChar(unsigned codePage, const char* input, std::ptrdiff_t inputLength,
                                   char16_t* output, std::ptrdiff_t outputSize) {
    if (inputLength < UpToFirstZero || outputSize < 0 || (!input && inputLength != 0)) return 0;
    std::ptrdiff_t length = InputLength(input, inputLength);
    Output<char16_t> out(output, outputSize);
    if (IsUtf8(codePage)) {
        return Utf8ToUtf16(reinterpret_cast<const unsigned char*>(input), length, out);
    }
    IconvHandle conversion = OpenConversion(NativeUtf16, IconvName(codePage).c_str());
    if (!conversion) return 0;
    // A byte that starts no valid sequence becomes U+FFFD on its own; decoding goes on after it.
    return ConvertWithIconv(conversion.get(), input, static_cast<std::size_t>(length), out,
                            [](const unsigned char*, std::size_t) { return std::pair{ReplacementCharacter, std::size_t{1}}; });
}

std::ptrdiff_t WideCharToMultiByte(unsigned codePage, const char16_t* input, std::ptrdiff_t inputLength,
                                   char* output, std::ptrdiff_t outputSize) {
    if (inputLength < UpToFirstZero || outputSize < 0 || (!input && inputLength != 0)) return 0;
    std::ptrdiff_t length = InputLength(input, inputLength);
    Output<char> out(output, outputSize);
    if (IsUtf8(codePage)) {
        return Utf16ToUtf8(input, length, out);
    }
    IconvHandle conversion = OpenConversion(IconvName(codePage).c_str(), NativeUtf16);
    if (!conversion) return 0;
    // A character without a form becomes one default character: a surrogate pair is one character.
    return ConvertWithIconv(conversion.get(), reinterpret_cast<const char*>(input),
                            static_cast<std::size_t>(length) * sizeof(char16_t), out,
                            [](const unsigned char* rest, std::size_t restBytes) {
                                char16_t first;
                                std::memcpy(&first, rest, sizeof first);
                                bool pair = first >= 0xD800 && first <= 0xDBFF && restBytes >= 4;
                                if (pair) {
                                    char16_t second;
                                    std::memcpy(&second, rest + 2, sizeof second);
                                    pair = second >= 0xDC00 && second <= 0xDFFF;
                                }
                                return std::pair{DefaultCharacter, std::size_t{pair ? 4u : 2u}};
                            });
}
