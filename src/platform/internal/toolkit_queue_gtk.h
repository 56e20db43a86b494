#pragma once
// What other threads share with the GTK toolkit, under one lock: the table of open windows as other
// threads see it, the items of trees, the values of progress bars, and the queue of widget changes
// that the UI thread applies. Built on the window table; calls no other piece of the toolkit.

#include <cstdint>

#include "platform/internal/toolkit_windows_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {

// Makes an opened window known to other threads, with its generation and its units. Any thread.
void PublishOpened(const WindowState& state);
// Forgets a closed window, with its trees' items and its progress values. Any thread.
void PublishClosed(std::uint32_t windowId);

// A progress bar's maximum or position as last written; 100 and 0 until then. Any thread.
std::int64_t ReadProgress(UnitRef unit, NumberProperty property);
// Records a progress bar's maximum or position and queues showing it; a unit of no open window is
// ignored. Any thread.
void WriteProgress(UnitRef unit, NumberProperty property, std::int64_t value);

}  // namespace toolkit_gtk
