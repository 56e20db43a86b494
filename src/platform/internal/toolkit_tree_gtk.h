#pragma once
// Tree views of the GTK toolkit on the UI thread: their model and column, and the item a tree's
// item event acts on. Built on the window table; calls no other piece of the toolkit.

#include <cstdint>

#include "platform/internal/toolkit_windows_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {

// Loads the theme's expander arrows (symbolic icons, and their SVG loader with them) once. Left to
// the first arrow drawn, that work (3 to 30 ms) would land in the first frame of a tree load; a tree
// being prepared makes sure of it, and the toolkit's start does it before any window is shown.
void LoadExpanderIcons();
// Gives a tree view of a window being built its model and column, and records it in the window's
// state under its unit id. A double-click or Enter on a category opens or closes it.
void PrepareTree(WindowState& state, std::uint32_t unitId, GtkTreeView* view);
// The item a tree's item event acts on; set before the handler runs.
void SetCurrentItem(GtkTreeView* view, GtkTreePath* path);
// A tree's current item: the one of the last item event, else the one under the cursor; 0 for none.
TreeItem ReadCurrentItem(UnitRef tree);
// Makes an item whose row is shown the tree's current item and puts the cursor on it; an item
// without a row (yet) changes nothing.
void WriteCurrentItem(UnitRef tree, TreeItem item);

}  // namespace toolkit_gtk
