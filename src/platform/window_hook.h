#pragma once
// Watching one kind of input message of a browser view's page window, in place of a window-message
// hook. The page window is the widget that receives the page's mouse input.

#include <cstdint>

#include "platform/toolkit.h"

// The message sent when the right mouse button is released over a window.
inline constexpr unsigned RightButtonReleasedMessage = 0x0205;

// A routine called for a hooked message. The four arguments describe the message (the message
// number, the button, and the pointer's x and y in the window); the result is not looked at.
using MessageHookRoutine = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);

// The window that receives the page's mouse input inside a browser view, given the view's native
// handle (GetWindowHandle); 0 when the handle names no browser view.
NativeHandle FindPageInputWindow(NativeHandle browserView);

// Calls the routine each time the window receives the message, from then on and for as long as the
// window lives. Hooking the same window for the same message again replaces the routine: a window
// never calls two routines for one message. Returns false, hooking nothing, for a window that is not
// a page window or a message that cannot be watched.
bool HookWindowMessage(NativeHandle pageWindow, unsigned messageNumber, MessageHookRoutine routine);

// Whether hooked page windows still show the browser's own context menu on a right-click. They do
// until told otherwise; the setting is one for the whole program and applies at the next click.
void SetBrowserContextMenuShown(bool shown);
