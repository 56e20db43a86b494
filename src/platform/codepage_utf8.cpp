// UTF-8, the system code page, converted by hand: it is an algorithm rather than a table, and the
// playlist goes through it in full on every load, where iconv's generic path costs several times
// as much. The round trip through UTF-16 and the one pass that gives the same bytes share one
// decoding step, so the two cannot disagree on what an ill-formed sequence is.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/internal/codepage_utf8.h"

namespace codepage {
namespace {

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

// The sequence that starts with a byte of 0x80 or above: its code point and the bytes it takes
// when well-formed; otherwise the bytes of its maximal ill-formed part, which one U+FFFD replaces.
struct Sequence {
    char32_t codePoint;
    int taken;
    bool wellFormed;
};

Sequence DecodeSequence(const unsigned char* in, std::ptrdiff_t at, std::ptrdiff_t length) {
    const unsigned char lead = in[at];
    const LeadByte form = ClassifyLead(lead);
    char32_t codePoint = form.length == 2 ? lead & 0x1F : form.length == 3 ? lead & 0x0F : lead & 0x07;
    int taken = 1;
    while (taken < form.length) {
        if (at + taken >= length) return {0, taken, false};
        const unsigned char next = in[at + taken];
        const unsigned char low = taken == 1 ? form.secondLow : 0x80;
        const unsigned char high = taken == 1 ? form.secondHigh : 0xBF;
        if (next < low || next > high) return {0, taken, false};
        codePoint = (codePoint << 6) | (next & 0x3F);
        ++taken;
    }
    return {codePoint, taken, form.length != 0};
}

constexpr std::uint64_t HighBits = 0x8080808080808080ULL;
constexpr std::uint64_t LowBits = 0x0101010101010101ULL;

// Sixteen bytes of ASCII none of which is zero.
bool PlainAsciiBlock(const unsigned char* in) {
    std::uint64_t blocks[2];
    std::memcpy(blocks, in, sizeof blocks);
    const std::uint64_t zeroBytes = ((blocks[0] - LowBits) & ~blocks[0]) | ((blocks[1] - LowBits) & ~blocks[1]);
    return ((blocks[0] | blocks[1] | zeroBytes) & HighBits) == 0;
}

// A three-byte sequence whose lead byte allows any continuation bytes (U+1000 to U+CFFF and U+E000
// to U+FFFF, every common Chinese character among them), well-formed.
bool PlainThreeByteSequence(const unsigned char* in, std::size_t at, std::size_t length) {
    const unsigned char lead = in[at];
    return ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) && at + 2 < length &&
           (in[at + 1] & 0xC0) == 0x80 && (in[at + 2] & 0xC0) == 0x80;
}

// How far the UTF-8 from `from` on runs well-formed: the position of the first ill-formed part or
// of the first zero byte, or the length when there is neither.
std::size_t WellFormedUpTo(const unsigned char* in, std::size_t from, std::size_t length) {
    std::size_t i = from;
    while (i < length) {
        // Runs of ASCII, sixteen bytes at a time: most of a playlist is markup.
        while (i + 16 <= length && PlainAsciiBlock(in + i)) i += 16;
        if (i >= length) break;
        const unsigned char byte = in[i];
        if (byte == 0) break;
        if (byte < 0x80) {
            ++i;
        } else if (PlainThreeByteSequence(in, i, length)) {
            i += 3;
        } else {
            const Sequence sequence =
                DecodeSequence(in, static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(length));
            if (!sequence.wellFormed) break;
            i += static_cast<std::size_t>(sequence.taken);
        }
    }
    return i;
}

constexpr std::string_view EncodedReplacement = "\xEF\xBF\xBD";

// Appends the UTF-8 from `from` on up to its first zero byte, each maximal ill-formed part as
// U+FFFD and every well-formed run as it stands.
void AppendWellFormed(std::string& out, const unsigned char* in, std::size_t from, std::size_t length) {
    std::size_t i = from;
    while (i < length) {
        const std::size_t end = WellFormedUpTo(in, i, length);
        out.append(reinterpret_cast<const char*>(in) + i, end - i);
        if (end >= length || in[end] == 0) return;
        out.append(EncodedReplacement);
        i = end + static_cast<std::size_t>(
                      DecodeSequence(in, static_cast<std::ptrdiff_t>(end), static_cast<std::ptrdiff_t>(length)).taken);
    }
}

}  // namespace

std::ptrdiff_t Utf8ToUtf16(const unsigned char* in, std::ptrdiff_t length, Output<char16_t>& out) {
    std::ptrdiff_t i = 0;
    while (i < length) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= length) {
            std::uint64_t block;
            std::memcpy(&block, in + i, sizeof block);
            if (block & HighBits) break;
            char16_t units[8];
            for (int k = 0; k < 8; ++k) units[k] = in[i + k];
            if (!out.Put(units, 8)) return out.Result();
            i += 8;
        }
        if (i >= length) break;
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            if (!out.Put(lead)) return out.Result();
            ++i;
            continue;
        }
        const Sequence sequence = DecodeSequence(in, i, length);
        i += sequence.taken;
        bool room;
        if (!sequence.wellFormed) {
            room = out.Put(ReplacementCharacter);
        } else if (sequence.codePoint >= 0x10000) {
            const char32_t offset = sequence.codePoint - 0x10000;
            const char16_t pair[2] = {char16_t(0xD800 + (offset >> 10)), char16_t(0xDC00 + (offset & 0x3FF))};
            room = out.Put(pair, 2);
        } else {
            room = out.Put(char16_t(sequence.codePoint));
        }
        if (!room) return out.Result();
    }
    return out.Result();
}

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
            const bool paired = codePoint <= 0xDBFF && i + 1 < length && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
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

}  // namespace codepage

namespace {

// The text of UTF-8 whose first `clean` bytes are known to be well-formed and free of zero bytes.
std::string CopyWellFormed(std::string_view utf8Bytes, std::size_t clean) {
    const auto* in = reinterpret_cast<const unsigned char*>(utf8Bytes.data());
    // Nothing after the first zero byte is looked at, let alone copied.
    const void* zero = std::memchr(in + clean, 0, utf8Bytes.size() - clean);
    const std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - in)
                                               : utf8Bytes.size();
    std::string out;
    out.reserve(length);
    out.append(utf8Bytes.substr(0, clean));
    codepage::AppendWellFormed(out, in, clean, length);
    return out;
}

}  // namespace

bool IsUtf8CodePage(unsigned codePage) {
    return codePage == SystemCodePage || codePage == Utf8CodePage;
}

std::string WellFormedUtf8(std::string_view utf8Bytes) {
    return CopyWellFormed(utf8Bytes, 0);
}

std::string WellFormedUtf8(std::string&& utf8Bytes) {
    const std::size_t clean =
        codepage::WellFormedUpTo(reinterpret_cast<const unsigned char*>(utf8Bytes.data()), 0, utf8Bytes.size());
    if (clean == utf8Bytes.size() || utf8Bytes[clean] == '\0') {
        // Nothing to replace: the bytes are the text, cut at their first zero byte.
        utf8Bytes.resize(clean);
        return std::move(utf8Bytes);
    }
    return CopyWellFormed(utf8Bytes, clean);
}
