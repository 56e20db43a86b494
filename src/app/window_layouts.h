#pragma once
// The built-in windows: each window's layout file and unit declarations, bound to the handlers of
// whichever subsystem owns them.

#include <span>

#include "platform/toolkit.h"

// Every built-in window layout of the program.
std::span<const WindowLayout> BuiltInWindowLayouts();

// Registers every built-in layout with the toolkit, so that any subsystem can load a window by its
// reference. Runs before the first window is loaded.
void RegisterBuiltInWindowLayouts();
