// Code pages other than UTF-8 go through iconv; UTF-8, the system code page, is converted by hand
// (codepage_utf8.cpp).

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/codepage.h"
#include "platform/internal/codepage_utf8.h"

namespace {

using codepage::Output;
using codepage::ReplacementCharacter;

constexpr char DefaultCharacter = '?';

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
    if (IsUtf8CodePage(codePage)) {
        return codepage::Utf8ToUtf16(reinterpret_cast<const unsigned char*>(input), length, out);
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
    if (IsUtf8CodePage(codePage)) {
        return codepage::Utf16ToUtf8(input, length, out);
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
