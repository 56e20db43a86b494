#pragma once
// For tests only: the widgets behind units, and user actions and waits that GUI tests need. The
// test binaries link GTK themselves. Every call is made on the UI thread.

#include <chrono>
#include <functional>
#include <string>

#include "platform/toolkit.h"

typedef struct _GtkWidget GtkWidget;

namespace toolkit_testing {

// The widget of a unit of an open window (the GtkLabel of a transparent label, the GtkTreeView of a
// tree); nullptr when the window or the unit is missing or the unit is no widget.
GtkWidget* UnitWidget(UnitRef unit);

// Clicks a button as the user would: its clicked event runs before this returns.
void ClickButton(UnitRef button);
// Activates a tree item as a click on its row does: the tree's item event runs with the item as its
// current item. False when the item's row is not in the tree (yet).
bool ActivateTreeItem(UnitRef tree, TreeItem item);
// Chooses a menu item: its chosen event runs before this returns.
void ChooseMenuItem(UnitRef item);
// Presses the left mouse button on a transparent label.
void PressLeftButton(UnitRef label);
// Follows the link of a link label, as a click on it does: its link event runs before this returns.
void FollowLink(UnitRef label);

// Runs the message loop until the predicate holds or the timeout has passed; whether it holds.
bool RunUntil(const std::function<bool()>& predicate,
              std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Runs the message loop until every queued tree and progress-bar change has been applied.
bool WaitForQueuedChanges(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Whether the unit's widget and all its ancestors are visible (shown, not left out).
bool IsUnitVisible(UnitRef unit);
// The text shown for an item of a tree, as the tree view has it; empty when no row shows it.
std::string ShownItemText(UnitRef tree, TreeItem item);
// The item whose row is shown as the child at this index of the parent (0 for top level).
TreeItem ShownChild(UnitRef tree, TreeItem parent, int index);
// The number of rows shown under the parent (0 for top level).
int ShownChildCount(UnitRef tree, TreeItem parent);

}  // namespace toolkit_testing
