#pragma once
// The rows of a tree unit: a GtkTreeModel of the tree's items in the order they were added, each
// appended and found in constant time. GtkTreeStore keeps a parent's children in a linked list that
// it walks on every append and again for the new row's path, which makes a category of 500 entries
// cost 250,000 steps. Calls no other piece of the toolkit.

#include <gtk/gtk.h>

#include "platform/toolkit.h"

namespace toolkit_gtk {

// Model columns of every tree: the text shown and the item.
enum TreeColumn : int { TreeColumnText = 0, TreeColumnItem = 1, TreeColumnCount = 2 };

// A new empty model, owned by the caller (one reference).
GtkTreeModel* NewItemTreeModel();

// What the model's view hears of a row appended: the row itself, or, when the view shows its parent
// collapsed, only the parent's expander (with its first child). A row appended last moves no other
// row's path, and a view keeps nothing of the children of a row it has not expanded, so the view
// misses nothing; announcing each of them would cost a signal emission per row, most of a load's
// time on the UI thread. Only for a model that one view shows, whose state the caller knows.
enum class RowNotice { Row, ExpanderOnly };

// Appends a row for the item as the last child of the parent's row (0: the top level), with the
// text, which must be valid UTF-8, and tells the view as the notice says. False, adding nothing,
// when the parent has no row or the item has one already.
bool AppendItemRow(GtkTreeModel* model, TreeItem parent, TreeItem item, const char* text,
                   RowNotice notice = RowNotice::Row);

// Sets the iterator to the item's row; false when the item has none.
bool FindItemRow(GtkTreeModel* model, TreeItem item, GtkTreeIter* row);

}  // namespace toolkit_gtk
