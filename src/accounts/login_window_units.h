#pragma once
// The units of the login window, each declared here once; the window's layout file names its
// objects after them.

#include <array>
#include <cstdint>

#include "platform/toolkit.h"

inline constexpr std::uint32_t LoginWindowId = 0x52010001;

inline constexpr Unit LoginWindowUnit{{LoginWindowId, 0x06010000}, "LoginWindow"};
inline constexpr Unit AdvertView{{LoginWindowId, 0x16011BF6}, "AdvertView"};
inline constexpr Unit AdvertFrame{{LoginWindowId, 0x16011BF5}, "AdvertFrame"};
inline constexpr Unit LoginButton{{LoginWindowId, 0x16011AD7}, "LoginButton"};
inline constexpr Unit RegisterButton{{LoginWindowId, 0x16011AD6}, "RegisterButton"};
inline constexpr Unit PasswordEdit{{LoginWindowId, 0x16011AD4}, "PasswordEdit"};
inline constexpr Unit PasswordLabel{{LoginWindowId, 0x16011AD5}, "PasswordLabel"};
inline constexpr Unit AccountEdit{{LoginWindowId, 0x16011AD3}, "AccountEdit"};
inline constexpr Unit AccountLabel{{LoginWindowId, 0x16011AD2}, "AccountLabel"};
inline constexpr Unit LoginBackground{{LoginWindowId, 0x16011AD1}, "LoginBackground"};

inline constexpr WindowRef LoginWindow = WindowOf(LoginWindowUnit);

// Every unit in its stored order, the window first.
inline constexpr std::array LoginWindowUnits{
    LoginWindowUnit, AdvertView,    AdvertFrame, LoginButton,  RegisterButton,
    PasswordEdit,    PasswordLabel, AccountEdit, AccountLabel, LoginBackground,
};
