#pragma once
// The units of the registration dialog: account, password and QQ boxes with their labels, and the
// confirm and back buttons. Each unit is declared here once; the window's layout file names its
// objects after them.

#include <array>
#include <cstdint>

#include "platform/toolkit.h"

inline constexpr std::uint32_t RegisterWindowId = 0x52011B44;

inline constexpr Unit RegisterWindowUnit{{RegisterWindowId, 0x06011B43}, "RegisterWindow"};
inline constexpr Unit BackButton{{RegisterWindowId, 0x16011B45}, "BackButton"};
inline constexpr Unit ConfirmButton{{RegisterWindowId, 0x16011B46}, "ConfirmButton"};
inline constexpr Unit RegQqLabel{{RegisterWindowId, 0x16011B47}, "RegQqLabel"};
inline constexpr Unit RegQqEdit{{RegisterWindowId, 0x16011B48}, "RegQqEdit"};
inline constexpr Unit RegPasswordEdit{{RegisterWindowId, 0x16011B49}, "RegPasswordEdit"};
inline constexpr Unit RegPasswordLabel{{RegisterWindowId, 0x16011B4A}, "RegPasswordLabel"};
inline constexpr Unit RegAccountLabel{{RegisterWindowId, 0x16011B4B}, "RegAccountLabel"};
inline constexpr Unit RegAccountEdit{{RegisterWindowId, 0x16011B4C}, "RegAccountEdit"};

inline constexpr WindowRef RegisterWindow = WindowOf(RegisterWindowUnit);

// Every unit in its stored order, the window first.
inline constexpr std::array RegisterWindowUnits{
    RegisterWindowUnit, BackButton,       ConfirmButton,   RegQqLabel,     RegQqEdit,
    RegPasswordEdit,    RegPasswordLabel, RegAccountLabel, RegAccountEdit,
};
