#pragma once
// The playlist's one conversion: from UTF-8 to the system code page, through UTF-16.

#include <string>

#include "platform/codepage.h"

// The UTF-8 bytes as text of the code page (the system code page unless a caller names another), up
// to, not including, the data's first zero byte. Appends one zero byte to utf8Bytes. Never fails: an
// ill-formed sequence becomes U+FFFD and a character without a form in the code page becomes '?'.
std::string Utf8ToAnsi(std::string& utf8Bytes, unsigned codePage = SystemCodePage);

// The UTF-16 code units, which end with a zero unit, as text of the code page up to, not including,
// the first zero unit.
std::string WideToAnsi(const std::u16string& wideBytes, unsigned codePage = SystemCodePage);
