#pragma once
// Shared inside the GTK toolkit only: the state of an open window and the helpers its files share.
// Everything here belongs to the UI thread unless its comment says otherwise.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/internal/gobject_ptr.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {

// The UI-thread side of a tree unit: its model and the row of every item applied so far.
struct TreeUi {
    GtkTreeView* view = nullptr;
    GObjectPtr<GtkTreeStore> store;
    // Ordered rather than hashed: a hash table's rehash at tens of thousands of rows would stall
    // the UI thread for milliseconds in one go.
    std::map<TreeItem, GtkTreeIter> rows;
};

// One open window: the builder that owns its widgets and what the toolkit keeps about it.
struct WindowState {
    WindowLayout layout;
    WindowRef ref;
    std::uint64_t generation = 0;  // tells this opening apart from earlier ones of the same window
    std::uint64_t openingOrder = 0;
    GObjectPtr<GtkBuilder> builder;
    GtkWindow* window = nullptr;  // owned by GTK and the builder
    std::unordered_map<std::uint32_t, GObject*> units;  // by unit id; owned by the builder
    std::unordered_map<std::uint32_t, TreeUi> trees;    // by unit id
    bool open = true;
    int left = 0;
    int top = 0;
    std::int64_t placement = 0;
};

// Model columns of every tree.
enum TreeColumn : int { TreeColumnText = 0, TreeColumnItem = 1, TreeColumnCount = 2 };

// Initialises GTK, the style sheet and the widget types the layouts name, once.
void EnsureToolkit();
// Prints the message and aborts: a layout that does not match its table is a fault of the build.
[[noreturn]] void FailLoudly(const std::string& message);
// The text as valid UTF-8: bytes that do not form UTF-8 become U+FFFD, none are dropped.
std::string ValidUtf8(std::string_view text);

// The open window with this identifier; nullptr when none.
WindowState* FindWindow(std::uint32_t windowId);
// The object of a unit of an open window; nullptr when the window or the unit is missing.
GObject* FindUnit(UnitRef unit);
// A unit's widget, when the unit is a widget; nullptr otherwise.
GtkWidget* FindWidget(UnitRef unit);
// The widget that a unit's parent container places: the unit itself or the wrapper around it
// (the event box of a transparent label, the scrolled window of a tree, the overlay of a group
// box). nullptr when the unit is not placed on a GtkFixed or GtkLayout.
GtkWidget* PlacedWidget(GtkWidget* unit);

// Gives shape boxes, picture boxes, trees and browser views what GtkBuilder cannot: their own
// windows, drawing, models and stored addresses. Runs once per window, before it is shown.
void PrepareUnits(WindowState& state);
void PrepareTree(WindowState& state, std::uint32_t unitId, GtkTreeView* view);
void LoadAddress(WebKitWebView* view, std::string_view address);
std::string CurrentAddress(WebKitWebView* view);

// The item a tree's item event acts on; set before the handler runs.
void SetCurrentItem(GtkTreeView* view, GtkTreePath* path);

// The table of open windows that other threads consult. Any thread.
void PublishOpened(const WindowState& state);
void PublishClosed(std::uint32_t windowId);

}  // namespace toolkit_gtk

namespace toolkit_gtk {

// Progress-bar values and a tree's current item, kept by the tree and queue code.
std::int64_t ReadProgress(UnitRef unit, NumberProperty property);  // any thread
void WriteProgress(UnitRef unit, NumberProperty property, std::int64_t value);  // any thread
TreeItem ReadCurrentItem(UnitRef tree);
void WriteCurrentItem(UnitRef tree, TreeItem item);
// Whether queued tree and progress-bar changes wait to be applied. Any thread.
bool QueuedChangesPending();

}  // namespace toolkit_gtk
