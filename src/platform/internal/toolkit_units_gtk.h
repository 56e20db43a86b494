#pragma once
// The units of a GTK toolkit window as the toolkit prepares them before the window is shown: the
// window's client size, shape boxes and picture boxes drawn, placed units kept at their exact sizes,
// trees given their models.
// Built on the window table and the tree views; calls nothing above them.

#include <cstdint>

#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk {

// Gives the window its client size (the stored size less the frame) and shape boxes, picture boxes,
// trees, edit boxes and labels what GtkBuilder cannot: their drawing, models and exact sizes. Runs
// once per window, before it is shown.
void PrepareUnits(WindowState& state);

// Whether the widget carries the style class (the mark of a kind of unit in the layouts).
bool HasClass(GtkWidget* widget, const char* name);
// The shape a shape box draws: 0 to 7, as NumberProperty::Shape numbers them.
std::int64_t ReadShape(GtkWidget* widget);
// Makes a shape box draw another shape.
void WriteShape(GtkWidget* widget, std::int64_t shape);

}  // namespace toolkit_gtk
