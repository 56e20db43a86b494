#pragma once
// Browser views of the GTK toolkit: the address a WebKit view opens and shows. Built on the window
// table; calls no other piece of the toolkit.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk {

// Starts loading an address as a browser control takes it: empty opens a blank page, a bare host
// name is a web address.
void LoadAddress(WebKitWebView* view, std::string_view address);
// The address the view shows or loads; empty when none.
std::string CurrentAddress(WebKitWebView* view);

}  // namespace toolkit_gtk
