#pragma once
// The units of the toast window: a shape box filling the whole window and the label inside it. Each
// unit is declared here once; the window's layout file names its objects after them.

#include <array>
#include <cstdint>

#include "platform/toolkit.h"

inline constexpr std::uint32_t ToastWindowId = 0x52012720;

inline constexpr Unit ToastWindowUnit{{ToastWindowId, 0x06014E31}, "ToastWindow"};
inline constexpr Unit ToastLabel{{ToastWindowId, 0x16014E32}, "ToastLabel"};
inline constexpr Unit ToastShape{{ToastWindowId, 0x16014E33}, "ToastShape"};

inline constexpr WindowRef ToastWindow = WindowOf(ToastWindowUnit);

// Every unit in its stored order, the window first.
inline constexpr std::array ToastWindowUnits{ToastWindowUnit, ToastLabel, ToastShape};
