#pragma once
// The login window: the first window of the program.

#include "platform/toolkit.h"

// The built-in layout of the login window.
extern const WindowLayout LoginWindow;
