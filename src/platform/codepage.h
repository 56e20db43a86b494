#pragma once
// Code page conversion in the manner of the Windows calls MultiByteToWideChar and
// WideCharToMultiByte with flags 0: between bytes of a code page and UTF-16 code units.
// Nothing fails on bad input: a byte sequence that is not valid in the source code page becomes
// U+FFFD, and a character that has no form in the target code page becomes '?'.

#include <cstddef>
#include <string>
#include <string_view>

// Code page numbers as Windows names them.
inline constexpr unsigned SystemCodePage = 0;  // CP_ACP; the system code page here is UTF-8
inline constexpr unsigned Utf8CodePage = 65001;
inline constexpr unsigned GbkCodePage = 936;   // simplified Chinese

// As an input length: the input up to and including its first zero unit.
inline constexpr std::ptrdiff_t UpToFirstZero = -1;

// Converts inputLength bytes of the code page (zero bytes included: each becomes a zero unit) into
// UTF-16 code units. With outputSize 0 nothing is written and the number of units needed is
// returned; otherwise the number of units written. Gives 0 for an unknown code page, a negative
// length other than UpToFirstZero, or an output too small (what fits is written then).
std::ptrdiff_t MultiByteToWideChar(unsigned codePage, const char* input, std::ptrdiff_t inputLength,
                                   char16_t* output, std::ptrdiff_t outputSize);

// Converts inputLength UTF-16 code units into bytes of the code page; an unpaired surrogate counts
// as a character without a form. With outputSize 0 nothing is written and the number of bytes
// needed is returned; otherwise the number of bytes written. Gives 0 in the same cases as above.
std::ptrdiff_t WideCharToMultiByte(unsigned codePage, const char16_t* input, std::ptrdiff_t inputLength,
                                   char* output, std::ptrdiff_t outputSize);

// Whether text of the code page is UTF-8: the system code page and 65001.
bool IsUtf8CodePage(unsigned codePage);

// The UTF-8 bytes up to, not including, their first zero byte, with each maximal ill-formed part
// replaced by U+FFFD as MultiByteToWideChar replaces it and every other byte as it stands: byte for
// byte what converting them to UTF-16 and back to UTF-8 gives, in one pass, without the UTF-16 units.
std::string WellFormedUtf8(std::string_view utf8Bytes);
// The same for bytes the caller gives up: when nothing in them needs replacing, the result is the
// bytes themselves, cut at their first zero byte, their storage kept rather than copied.
std::string WellFormedUtf8(std::string&& utf8Bytes);
