#pragma once
// The program's own right-click menu inside browser views: a hook on each view's page window pops
// up the one recorded menu over the one recorded window.

#include <cstdint>
#include <optional>

#include "platform/toolkit.h"

// Which menu a right-click in any hooked view pops up, and over which window; all zero means none.
struct ContextMenuWords {
    std::uint32_t menuWindowId = 0;
    std::uint32_t menuId = 0;
    std::uint32_t hostWindowId = 0;
    std::uint32_t hostUnitId = 0;
};

// The one record for the whole program, all zero at start. Written by every hook installation, read
// only by ShowContextMenu; UI thread only.
extern ContextMenuWords ContextMenuTarget;

// Records the target (an omitted reference counts as zeros), then hooks the right-button release of
// the view's page window. True when the hook is in place; the record is written either way.
bool HookBrowserContextMenu(NativeHandle browserHandle, std::optional<WindowRef> hostWindow = {},
                            std::optional<UnitRef> menu = {});

// The routine the hook calls: shows the recorded menu, ignores its arguments, returns 0.
std::intptr_t ContextMenuCallback(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);

// Pops up the recorded menu over the recorded window at the pointer, when that window exists.
// Returns 0.
int ShowContextMenu();

// Page event of the player view: hooks it with the main window's context menu.
void OnPlayerPageLoaded();
