#pragma once
// Browser views of the GTK toolkit: the address a WebKit view opens and shows. Built on the window
// table; calls no other piece of the toolkit.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk {

// Readies a browser view of a window being built: whatever part of it GTK redraws (a part that
// another window uncovered, the part of it that its parent shows) is drawn as it lies in the page.
void PrepareBrowserView(WebKitWebView* view);
// Starts loading an address as a browser control takes it: empty opens a blank page, a bare host
// name is a web address. Every call loads the page anew and ends in one finished load of its own,
// also when the address differs from the shown one only in its fragment, or not at all. On the
// blank page it passes through, the view shows its window's background (the skin's), not white.
void LoadAddress(WebKitWebView* view, std::string_view address);
// Whether the load the view reports now is one that LoadAddress made on its way to an address, not
// the address's own: its finish is no page event.
bool IsDetourLoad(WebKitWebView* view);
// The address the view shows or loads (the one it is on its way to); empty when none.
std::string CurrentAddress(WebKitWebView* view);

}  // namespace toolkit_gtk
