#pragma once
// The bottom of the GTK toolkit: the table of open windows, the state of each, and the helpers that
// every other piece looks units up and reports faults with. It calls no other piece of the toolkit
// (src/platform/README.md gives the order of the pieces). Everything here belongs to the UI thread.

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/internal/gobject_ptr.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {

// The UI-thread side of a tree unit: its view and the model of the rows of every item applied so
// far (toolkit_tree_model_gtk.h). The tree and queue pieces fill it; it lives in its window's state,
// so it goes when the window's widgets go.
struct TreeUi {
    GtkTreeView* view = nullptr;
    GObjectPtr<GtkTreeModel> model;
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

// What a layout's window size holds beyond the client area. The layouts store the outer size of a
// window as the platform they were drawn on framed it: two 3-pixel borders across, and those and a
// 22-pixel caption down. A window without decorations has no frame: its whole size is client area.
struct StoredFrame {
    int width = 0;
    int height = 0;
};

// Initialises GTK, the style sheet and the widget types the layouts name, once, on the thread that
// becomes the UI thread.
void EnsureToolkit();
// Whether the calling thread is the UI thread, the one that started the toolkit. Any thread.
bool OnUiThread();
// Prints the message and aborts: a layout that does not match its table is a fault of the build.
[[noreturn]] void FailLoudly(const std::string& message);
// The text as valid UTF-8: bytes that do not form UTF-8 become U+FFFD, none are dropped.
std::string ValidUtf8(std::string_view text);
// An identifier as the toolkit's fault messages print it ("0x0000ABCD").
std::string UnitIdText(std::uint32_t unitId);
// The background colour the style sheets give the widget (the skin's among them); fully
// transparent when none.
GdkRGBA BackgroundColour(GtkWidget* widget);

// Enters a window in the table of open windows under its window identifier.
void AddOpenWindow(std::shared_ptr<WindowState> state);
// Takes a window out of the table and hands it over; nullptr, taking nothing, when no window is
// open under this window identifier and window unit.
std::shared_ptr<WindowState> TakeOpenWindow(WindowRef window);
// Whether any window is open.
bool AnyWindowOpen();
// The GtkWindow of the open window opened last, leaving out the one given; nullptr when none.
GtkWindow* LatestOpenWindow(const WindowState* except = nullptr);
// The open window whose GtkWindow the handle names; nullptr when none.
WindowState* FindWindowByHandle(NativeHandle handle);

// The frame that the window's stored size holds: 6 by 28 pixels when it is decorated, none otherwise.
StoredFrame StoredFrameOf(GtkWindow* window);
// The client size that goes with a stored (outer) size, at least 1 by 1.
void ClientSizeOf(GtkWindow* window, int storedWidth, int storedHeight, int* width, int* height);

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

}  // namespace toolkit_gtk
