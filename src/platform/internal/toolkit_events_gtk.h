#pragma once
// The events of a GTK toolkit window's units: the handlers of its layout connected to its widgets'
// signals, and the created event. Built on the window table, the tree views and the browser views;
// calls nothing above.

#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk {

// Connects every handler of the window's layout to its unit's signal, except the created event's.
// A binding that names a missing unit or a unit of the wrong kind stops the program with a message
// naming both.
void ConnectEvents(WindowState& state);
// Runs the handlers bound to the window's created event, in the order of its layout.
void RaiseCreated(const WindowState& state);

}  // namespace toolkit_gtk
