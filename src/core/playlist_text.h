#pragma once
// The playlist's one conversion: from UTF-8 to the system code page, through UTF-16.

#include <string>

#include "platform/codepage.h"

// The UTF-8 bytes as text of the code page (the system code page unless a caller names another), up
// to, not including, the data's first zero byte. Appends one zero byte to utf8Bytes. Never fails: an
// ill-formed sequence becomes U+FFFD and a character without a form in the code page becomes '?'.
// For a UTF-8 code page the text is made in one pass, byte for byte as Utf8ToAnsiThroughUtf16 makes it.
std::string Utf8ToAnsi(std::string& utf8Bytes, unsigned codePage = SystemCodePage);

// The same conversion of bytes the caller gives up (no zero byte is appended: nobody sees them
// again). For a UTF-8 code page, bytes with nothing to replace become the text in place, cut at
// their first zero byte, never copied.
std::string Utf8ToAnsi(std::string&& utf8Bytes, unsigned codePage = SystemCodePage);

// The conversion in its two steps: the UTF-8 bytes, their appended zero byte included, to UTF-16
// units, then WideToAnsi of those. What Utf8ToAnsi gives for every code page; it takes this way for
// the code pages that are not UTF-8. Appends one zero byte to utf8Bytes.
std::string Utf8ToAnsiThroughUtf16(std::string& utf8Bytes, unsigned codePage = SystemCodePage);

// The UTF-16 code units, which end with a zero unit, as text of the code page up to, not including,
// the first zero unit.
std::string WideToAnsi(const std::u16string& wideBytes, unsigned codePage = SystemCodePage);
