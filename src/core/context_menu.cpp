#include "core/context_menu.h"

#include "core/main_window_units.h"
#include "platform/window_hook.h"

ContextMenuWords ContextMenuTarget;

bool HookBrowserContextMenu(NativeHandle browserHandle, std::optional<WindowRef> hostWindow,
                            std::optional<UnitRef> menu) {
    // The record comes first, so that it holds the latest installation even when hooking fails.
    WindowRef host = hostWindow.value_or(WindowRef{});
    UnitRef shown = menu.value_or(UnitRef{});
    ContextMenuTarget = {shown.windowId, shown.unitId, host.windowId, host.windowUnitId};
    // Only one menu should answer a right-click: the browser's own gives way while ours is recorded.
    bool menuRecorded = ContextMenuTarget.menuWindowId != 0 && ContextMenuTarget.menuId != 0;
    SetBrowserContextMenuShown(!menuRecorded);

    NativeHandle pageWindow = FindPageInputWindow(browserHandle);
    if (pageWindow == 0) {
        return false;
    }
    return HookWindowMessage(pageWindow, RightButtonReleasedMessage, ContextMenuCallback);
}

std::intptr_t ContextMenuCallback(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
    ShowContextMenu();
    return 0;
}

int ShowContextMenu() {
    WindowRef host{ContextMenuTarget.hostWindowId, ContextMenuTarget.hostUnitId};
    if (WindowExists(host)) {
        PopupMenu(host, UnitRef{ContextMenuTarget.menuWindowId, ContextMenuTarget.menuId});
    }
    return 0;
}

void OnPlayerPageLoaded() {
    NativeHandle view = GetWindowHandle(PlayerView);
    HookBrowserContextMenu(view, MainWindow, ContextMenu);
}
