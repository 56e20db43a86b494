#pragma once
// Browser views of the GTK toolkit: the address a WebKit view opens and shows. Built on the window
// table; calls no other piece of the toolkit.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk {

// The id under which every layout finds the settings of its browser views: each view names it as
// its "settings" property, so that it has them from its construction on.
inline constexpr char BrowserSettingsId[] = "BrowserSettings";
// The one settings object of every browser view of the program, made at the first call: the views
// are drawn without WebKit's accelerated compositing, so that whatever part of a view is uncovered
// or cut off is drawn in its place.
WebKitSettings* BrowserSettings();
// Readies a browser view of a window being built from the layout file; the program stops with a
// message naming the view when it does not take its settings from BrowserSettings.
void PrepareBrowserView(WebKitWebView* view, std::string_view resourcePath);
// Starts loading an address as a browser control takes it: empty opens a blank page, a bare host
// name is a web address. Every call loads the page anew and ends in one finished load of its own,
// also when the address differs from the shown one only in its fragment, or not at all. Until the
// page is committed, the view shows its window's background (the skin's) where WebKit shows white.
void LoadAddress(WebKitWebView* view, std::string_view address);
// Whether the load the view reports now is one that LoadAddress made on its way to an address, not
// the address's own: its finish is no page event.
bool IsDetourLoad(WebKitWebView* view);
// The address the view shows or loads (the one it is on its way to); empty when none.
std::string CurrentAddress(WebKitWebView* view);

}  // namespace toolkit_gtk
