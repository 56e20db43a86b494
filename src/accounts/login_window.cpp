/*
 * The login window's built-in layout: its window id, resource path and unit list, with no events
 * bound.
 */
#include "accounts/login_window.h"

#include <array>

namespace {

// Names and ids in the same order and with the same values as LoginWindowUnits, the window itself
// first.
constexpr std::array loginUnits{
    UnitDefinition{"LoginWindow", 0x06010000},
    UnitDefinition{"AdvertView", 0x16011BF6},
    UnitDefinition{"AdvertFrame", 0x16011BF5},
    UnitDefinition{"LoginButton", 0x16011AD7},
    UnitDefinition{"RegisterButton", 0x16011AD6},
    UnitDefinition{"PasswordEdit", 0x16011AD4},
    UnitDefinition{"PasswordLabel", 0x16011AD5},
    UnitDefinition{"AccountEdit", 0x16011AD3},
    UnitDefinition{"AccountLabel", 0x16011AD2},
    UnitDefinition{"LoginBackground", 0x16011AD1},
};

}  // namespace

// Designated initializers must follow WindowLayout's member order; the id equals LoginWindowId.
const WindowLayout LoginWindow{
    .windowId = 0x52010001,
    .resourcePath = "/chenglan/ui/LoginWindow.ui",
    .units = loginUnits,
    .events = {},
};
