#include "core/playlist_text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

// The round trip through UTF-16 from UTF-8 to UTF-8 changes nothing but what it replaces, so for the
// system code page (UTF-8) one pass gives the same bytes: without a UTF-16 buffer of twice the text's
// size and a text buffer as large again, and without converting what follows the first zero byte.

std::string Utf8ToAnsi(std::string& utf8Bytes, unsigned codePage) {
    if (!IsUtf8CodePage(codePage)) {
        return Utf8ToAnsiThroughUtf16(utf8Bytes, codePage);
    }
    utf8Bytes.push_back('\0');
    return WellFormedUtf8(std::string_view(utf8Bytes));
}

std::string Utf8ToAnsi(std::string&& utf8Bytes, unsigned codePage) {
    if (!IsUtf8CodePage(codePage)) {
        return Utf8ToAnsiThroughUtf16(utf8Bytes, codePage);
    }
    // The appended zero byte would end the text where it ends anyway, and nobody sees the bytes again.
    return WellFormedUtf8(std::move(utf8Bytes));
}

std::string Utf8ToAnsiThroughUtf16(std::string& utf8Bytes, unsigned codePage) {
    utf8Bytes.push_back('\0');
    const auto length = static_cast<std::ptrdiff_t>(utf8Bytes.size());
    std::ptrdiff_t units = MultiByteToWideChar(Utf8CodePage, utf8Bytes.data(), length, nullptr, 0);
    std::u16string wideBytes(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(Utf8CodePage, utf8Bytes.data(), length, wideBytes.data(), units);
    return WideToAnsi(wideBytes, codePage);
}

std::string WideToAnsi(const std::u16string& wideBytes, unsigned codePage) {
    // Two bytes per UTF-16 unit hold any double-byte code page such as 936. UTF-8, the system code
    // page here, takes three bytes for every unit from U+0800 up (every Chinese character), so the
    // buffer grows to what the conversion says it needs rather than cut the text short.
    const auto wideSize = static_cast<std::ptrdiff_t>(wideBytes.size() * sizeof(char16_t));
    std::ptrdiff_t needed = WideCharToMultiByte(codePage, wideBytes.data(), UpToFirstZero, nullptr, 0);
    std::ptrdiff_t size = std::max(wideSize, needed);
    std::string ansiBuffer(static_cast<std::size_t>(size) + 1, ' ');
    // A std::u16string always ends with a zero unit past its size, so the conversion up to the first
    // zero unit stays inside it even when the caller's units hold none.
    WideCharToMultiByte(codePage, wideBytes.data(), UpToFirstZero, ansiBuffer.data(), size);
    ansiBuffer.resize(std::min(ansiBuffer.find('\0'), ansiBuffer.size()));
    return ansiBuffer;
}
