#pragma once
// The program's own layout of one window, as the composition layer's table holds it, for tests that
// open a built-in window with handlers of their own.

#include <cstdio>
#include <cstdlib>

#include "app/window_layouts.h"
#include "platform/toolkit.h"

// The built-in layout of the window; the test program stops with a message when there is none.
inline const WindowLayout& BuiltInLayoutOf(WindowRef window) {
    for (const WindowLayout& layout : BuiltInWindowLayouts()) {
        const WindowRef candidate = WindowOf(layout);
        if (candidate.windowId == window.windowId && candidate.windowUnitId == window.windowUnitId) {
            return layout;
        }
    }
    std::fprintf(stderr, "no built-in layout for window 0x%08X\n", window.windowId);
    std::abort();
}
