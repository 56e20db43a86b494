// Windows of the toolkit on GTK 3: building them from their layouts, loading and unloading them, the
// message loop and the small services around them. The top of the toolkit: it calls the pieces
// below it and none of them calls back.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/internal/toolkit_browser_gtk.h"
#include "platform/internal/toolkit_events_gtk.h"
#include "platform/internal/toolkit_queue_gtk.h"
#include "platform/internal/toolkit_tree_gtk.h"
#include "platform/internal/toolkit_units_gtk.h"
#include "platform/internal/toolkit_windows_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {
namespace {

// Layouts by window identifier, as the program registered them.
std::unordered_map<std::uint32_t, WindowLayout> registeredLayouts;
// Windows unloaded during the current dispatch: their builders (and so their widgets) are freed
// from an idle callback, after every signal emission that may still use them has returned.
std::vector<std::shared_ptr<WindowState>> unloadedWindows;
guint releaseSource = 0;
std::uint64_t nextGeneration = 1;
std::uint64_t nextOpeningOrder = 1;

// Every layout of this program stores its windows at 50, 50 of the screen.
constexpr int StoredWindowLeft = 50;
constexpr int StoredWindowTop = 50;

// The first web view of a process makes WebKit set up, on the UI thread, what all its views share:
// its default web context, and with it a GL context on the display (GDK's GLX through Mesa: the
// driver loaded and its configuration parsed) and WebKit's own style sheets; some 30 to 50 ms here,
// against under a millisecond for every view after it. Done inside a window's building, that is a
// stall before its first frame. So when any registered layout holds browser views, the toolkit's
// start does it instead, with a view made and dropped before any window is on screen. Each view
// still starts its own web process when its page loads (a fork of this process, 1 to 5 ms).
void StartWebKitEarly() {
    static bool started = false;
    if (started || std::none_of(registeredLayouts.begin(), registeredLayouts.end(),
                                [](const auto& entry) { return !entry.second.storedAddresses.empty(); })) {
        return;
    }
    started = true;
    GtkWidget* view = webkit_web_view_new();
    g_object_ref_sink(view);
    gtk_widget_destroy(view);
    g_object_unref(view);
}

// Starts GTK and, when windows to come hold browser views, WebKit; loads what a tree draws first.
void StartToolkit() {
    EnsureToolkit();
    StartWebKitEarly();
    LoadExpanderIcons();
}

gboolean ReleaseUnloadedWindows(gpointer) {
    releaseSource = 0;
    // Clearing can run other callbacks (a web view's last signals); take the list first.
    std::vector<std::shared_ptr<WindowState>> released;
    released.swap(unloadedWindows);
    released.clear();
    return G_SOURCE_REMOVE;
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    // The close button unloads the window like UnloadWindow; GTK must not destroy it behind us.
    const auto* state = static_cast<const WindowState*>(data);
    UnloadWindow(state->ref);
    return TRUE;
}

// The object with this id in a layout; a layout without it cannot be the one its table describes,
// so the program stops with a message naming both.
GObject* RequireObject(GtkBuilder* builder, std::string_view resourcePath, std::string_view id) {
    const std::string name(id);
    GObject* object = gtk_builder_get_object(builder, name.c_str());
    if (object == nullptr) {
        FailLoudly(std::string(resourcePath) + ": no object with the id \"" + name + "\"");
    }
    return object;
}

std::shared_ptr<WindowState> BuildWindow(const WindowLayout& layout) {
    if (layout.units.empty()) {
        FailLoudly(std::string(layout.resourcePath) + ": the layout names no window unit");
    }
    auto state = std::make_shared<WindowState>();
    state->layout = layout;
    state->ref = WindowOf(layout);
    state->builder.Reset(gtk_builder_new());
    const std::string resourcePath(layout.resourcePath);
    GError* error = nullptr;
    if (gtk_builder_add_from_resource(state->builder.Get(), resourcePath.c_str(), &error) == 0) {
        std::string message = resourcePath + ": " + (error != nullptr ? error->message : "cannot build");
        g_clear_error(&error);
        FailLoudly(message);
    }
    for (const Unit& unit : layout.units) {
        GObject* object = RequireObject(state->builder.Get(), layout.resourcePath, unit.name);
        state->units[unit.unitId] = object;
        if (GTK_IS_WIDGET(object)) {
            // Style rules (a picture box's picture) select units by their names.
            gtk_widget_set_name(GTK_WIDGET(object), std::string(unit.name).c_str());
        }
    }
    GObject* window = state->units.at(state->ref.windowUnitId);
    if (!GTK_IS_WINDOW(window)) {
        FailLoudly(resourcePath + ": \"" + std::string(layout.units.front().name) + "\" is no GtkWindow");
    }
    state->window = GTK_WINDOW(window);
    return state;
}

// A menu of the layout's own, as opposed to a submenu: a GtkMenu always sits in a hidden toplevel
// of its own, so only a missing attach widget tells the two apart.
bool IsPopupMenu(GObject* object) {
    return GTK_IS_MENU(object) && gtk_menu_get_attach_widget(GTK_MENU(object)) == nullptr;
}

void ShowWindow(WindowState& state) {
    // Popup menus live in toplevels of their own; their items are shown now so that a popup shows
    // them all.
    for (auto& [unitId, object] : state.units) {
        if (IsPopupMenu(object)) {
            gtk_widget_show_all(GTK_WIDGET(object));
        }
    }
    gtk_window_move(state.window, state.left, state.top);
    gtk_widget_show_all(GTK_WIDGET(state.window));
}

void DestroyToplevels(WindowState& state) {
    for (auto& [unitId, object] : state.units) {
        if (IsPopupMenu(object)) {
            gtk_widget_destroy(GTK_WIDGET(object));
        }
    }
    gtk_widget_destroy(GTK_WIDGET(state.window));
}

}  // namespace

}  // namespace toolkit_gtk

using namespace toolkit_gtk;

void RegisterWindowLayout(const WindowLayout& layout) {
    const WindowRef window = WindowOf(layout);
    if (window.windowId == 0) {
        FailLoudly(std::string(layout.resourcePath) + ": the layout names no window unit");
    }
    for (const Unit& unit : layout.units) {
        if (unit.windowId != window.windowId) {
            FailLoudly(std::string(layout.resourcePath) + ": unit \"" + std::string(unit.name) +
                       "\" is declared for another window");
        }
    }
    registeredLayouts[window.windowId] = layout;
}

void LoadFirstWindow(WindowRef window) {
    LoadWindow(window, WindowMode::Ordinary);
}

void LoadWindow(WindowRef window, WindowMode mode) {
    StartToolkit();
    auto registered = registeredLayouts.find(window.windowId);
    if (registered == registeredLayouts.end() || WindowOf(registered->second).windowUnitId != window.windowUnitId) {
        FailLoudly("no layout is registered for window " + UnitIdText(window.windowId) + " (window unit " +
                   UnitIdText(window.windowUnitId) + ")");
    }
    const WindowLayout layout = registered->second;  // a copy: handlers may register more layouts
    if (WindowState* open = FindWindow(window.windowId)) {
        gtk_window_present(open->window);
        return;
    }
    std::shared_ptr<WindowState> state = BuildWindow(layout);
    state->generation = nextGeneration++;
    state->openingOrder = nextOpeningOrder++;
    state->left = StoredWindowLeft;
    state->top = StoredWindowTop;
    PrepareUnits(*state);
    ConnectEvents(*state);
    g_signal_connect(state->window, "delete-event", G_CALLBACK(OnDeleteEvent), state.get());
    if (mode == WindowMode::Dialog) {
        gtk_window_set_modal(state->window, TRUE);
        gtk_window_set_transient_for(state->window, LatestOpenWindow(state.get()));
    }
    AddOpenWindow(state);
    PublishOpened(*state);

    for (const StoredCaption& stored : layout.storedCaptions) {
        if (state->units.find(stored.unitId) == state->units.end()) {
            FailLoudly(std::string(layout.resourcePath) + ": unit " + UnitIdText(stored.unitId) +
                       " has a stored caption but is not in the layout");
        }
        WriteProperty(UnitRef{window.windowId, stored.unitId}, TextProperty::Caption, stored.caption());
    }
    // Stored addresses start loading before the created event, as the handlers expect.
    for (const StoredAddress& stored : layout.storedAddresses) {
        auto unit = state->units.find(stored.unitId);
        if (unit == state->units.end() || !WEBKIT_IS_WEB_VIEW(unit->second)) {
            FailLoudly(std::string(layout.resourcePath) + ": unit " + UnitIdText(stored.unitId) +
                       " has a stored address but is no browser view");
        }
        LoadAddress(WEBKIT_WEB_VIEW(unit->second), stored.address());
    }
    ShowWindow(*state);
    RaiseCreated(*state);

    if (mode == WindowMode::Dialog) {
        while (state->open) {
            g_main_context_iteration(nullptr, TRUE);
        }
    }
}

void UnloadWindow(WindowRef window) {
    std::shared_ptr<WindowState> state = TakeOpenWindow(window);
    if (state == nullptr) {
        return;
    }
    state->open = false;
    PublishClosed(window.windowId);
    DestroyToplevels(*state);
    unloadedWindows.push_back(std::move(state));
    if (releaseSource == 0) {
        releaseSource = g_idle_add(ReleaseUnloadedWindows, nullptr);
    }
}

void RunMessageLoop() {
    while (AnyWindowOpen()) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

NativeHandle GetWindowHandle(UnitRef unit) {
    GObject* object = FindUnit(unit);
    if (object == nullptr || !(GTK_IS_WINDOW(object) || WEBKIT_IS_WEB_VIEW(object))) {
        return 0;
    }
    return reinterpret_cast<NativeHandle>(object);
}

void PopupMenu(WindowRef window, UnitRef menu) {
    WindowState* host = FindWindow(window.windowId);
    GObject* object = FindUnit(menu);
    if (host == nullptr || object == nullptr || !GTK_IS_MENU(object)) {
        return;
    }
    GtkMenu* popup = GTK_MENU(object);
    if (GdkEvent* event = gtk_get_current_event()) {
        gtk_menu_popup_at_pointer(popup, event);
        gdk_event_free(event);
        return;
    }
    // Called from no input event: place the menu at the pointer over the host window.
    GdkWindow* hostWindow = gtk_widget_get_window(GTK_WIDGET(host->window));
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (hostWindow == nullptr || pointer == nullptr) {
        return;
    }
    int x = 0;
    int y = 0;
    gdk_window_get_device_position(hostWindow, pointer, &x, &y, nullptr);
    const GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(popup, hostWindow, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

void ProcessEvents() {
    StartToolkit();
    // Bounded, so that a busy source (a long tree load) cannot keep the caller here.
    const gint64 deadline = g_get_monotonic_time() + 50 * 1000;
    while (g_main_context_pending(nullptr) && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

void Delay(int milliseconds) {
    StartToolkit();
    if (milliseconds <= 0) {
        ProcessEvents();
        return;
    }
    bool elapsed = false;
    g_timeout_add(
        static_cast<guint>(milliseconds),
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &elapsed);
    while (!elapsed) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

void ShowMessageBox(std::string_view text, int flags) {
    StartToolkit();
    // The icon bits of the flags: 0x10 error, 0x20 question, 0x30 warning, 0x40 information.
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (flags & 0xF0) {
    case 0x10: type = GTK_MESSAGE_ERROR; break;
    case 0x20: type = GTK_MESSAGE_QUESTION; break;
    case 0x30: type = GTK_MESSAGE_WARNING; break;
    case 0x40: type = GTK_MESSAGE_INFO; break;
    default: break;
    }
    GtkWindow* parent = LatestOpenWindow();
    const std::string message = ValidUtf8(text);
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "");
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

void SetTransparency(NativeHandle window, int alpha) {
    if (WindowState* state = FindWindowByHandle(window)) {
        const int clamped = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
        gtk_widget_set_opacity(GTK_WIDGET(state->window), clamped / 255.0);
    }
}
