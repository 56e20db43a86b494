// Windows of the toolkit on GTK 3: building them from their layouts, their events, the message loop
// and the small services around them.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_gtk_private.h"

namespace toolkit_gtk {
namespace {

// Layouts by window identifier, as the program registered them.
std::unordered_map<std::uint32_t, WindowLayout> registeredLayouts;
// Open windows by window identifier.
std::unordered_map<std::uint32_t, std::shared_ptr<WindowState>> openWindows;
// Windows unloaded during the current dispatch: their builders (and so their widgets) are freed
// from an idle callback, after every signal emission that may still use them has returned.
std::vector<std::shared_ptr<WindowState>> unloadedWindows;
guint releaseSource = 0;
std::uint64_t nextGeneration = 1;
std::uint64_t nextOpeningOrder = 1;

// Every layout of this program stores its windows at 50, 50 of the screen.
constexpr int StoredWindowLeft = 50;
constexpr int StoredWindowTop = 50;

gboolean ReleaseUnloadedWindows(gpointer) {
    releaseSource = 0;
    // Clearing can run other callbacks (a web view's last signals); take the list first.
    std::vector<std::shared_ptr<WindowState>> released;
    released.swap(unloadedWindows);
    released.clear();
    return G_SOURCE_REMOVE;
}

gpointer AsData(EventHandler handler) {
    return reinterpret_cast<gpointer>(handler);
}

EventHandler AsHandler(gpointer data) {
    return reinterpret_cast<EventHandler>(data);
}

void OnClicked(GtkButton*, gpointer data) {
    AsHandler(data)();
}

void OnMenuItemActivated(GtkMenuItem* item, gpointer data) {
    // An item that opens a submenu is activated on its way; only leaves are chosen.
    if (gtk_menu_item_get_submenu(item) == nullptr) {
        AsHandler(data)();
    }
}

gboolean OnButtonPressed(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
        AsHandler(data)();
    }
    return FALSE;
}

void OnRowActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn*, gpointer data) {
    SetCurrentItem(view, path);
    AsHandler(data)();
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent loadEvent, gpointer data) {
    if (loadEvent == WEBKIT_LOAD_FINISHED) {
        AsHandler(data)();
    }
}

gboolean OnActivateLink(GtkLabel*, gchar*, gpointer data) {
    AsHandler(data)();
    return TRUE;  // the handler decides what a link opens
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    // The close button unloads the window like UnloadWindow; GTK must not destroy it behind us.
    const auto* state = static_cast<const WindowState*>(data);
    UnloadWindow(state->ref);
    return TRUE;
}

std::string_view UnitName(const WindowState& state, std::uint32_t unitId) {
    for (const Unit& unit : state.layout.units) {
        if (unit.unitId == unitId) {
            return unit.name;
        }
    }
    return {};
}

std::string UnitIdText(std::uint32_t unitId) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unitId);
    return text;
}

[[noreturn]] void FailBinding(const WindowState& state, const EventBinding& binding, const char* why) {
    FailLoudly(std::string(state.layout.resourcePath) + ": unit " + UnitIdText(binding.unitId) +
               " (" + std::string(UnitName(state, binding.unitId)) + ") " + why);
}

void ConnectEvent(WindowState& state, const EventBinding& binding) {
    if (binding.event == UnitEvent::Created) {
        return;  // raised by LoadWindow itself
    }
    auto found = state.units.find(binding.unitId);
    GObject* object = found != state.units.end() ? found->second : nullptr;
    if (object == nullptr) {
        FailBinding(state, binding, "is bound to a handler but is not in the layout");
    }
    gpointer data = AsData(binding.handler);
    switch (binding.event) {
    case UnitEvent::Created:
        break;
    case UnitEvent::Clicked:
        if (!GTK_IS_BUTTON(object)) {
            FailBinding(state, binding, "has a clicked handler but is no button");
        }
        g_signal_connect(object, "clicked", G_CALLBACK(OnClicked), data);
        break;
    case UnitEvent::PageEvent:
        if (!WEBKIT_IS_WEB_VIEW(object)) {
            FailBinding(state, binding, "has a page event handler but is no browser view");
        }
        g_signal_connect(object, "load-changed", G_CALLBACK(OnLoadChanged), data);
        break;
    case UnitEvent::ItemEvent:
        if (!GTK_IS_TREE_VIEW(object)) {
            FailBinding(state, binding, "has an item event handler but is no tree");
        }
        g_signal_connect(object, "row-activated", G_CALLBACK(OnRowActivated), data);
        break;
    case UnitEvent::LeftButtonPressed: {
        // A label has no window of its own: the event box around it receives the press.
        GtkWidget* receiver = GTK_WIDGET(object);
        if (!GTK_IS_EVENT_BOX(receiver)) {
            receiver = gtk_widget_get_parent(receiver);
        }
        if (receiver == nullptr || !GTK_IS_EVENT_BOX(receiver)) {
            FailBinding(state, binding, "has a left button handler but no GtkEventBox around it");
        }
        gtk_widget_add_events(receiver, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(receiver, "button-press-event", G_CALLBACK(OnButtonPressed), data);
        break;
    }
    case UnitEvent::Chosen:
        if (!GTK_IS_MENU_ITEM(object)) {
            FailBinding(state, binding, "has a chosen handler but is no menu item");
        }
        g_signal_connect(object, "activate", G_CALLBACK(OnMenuItemActivated), data);
        break;
    case UnitEvent::LinkEvent:
        if (GTK_IS_LABEL(object)) {
            g_signal_connect(object, "activate-link", G_CALLBACK(OnActivateLink), data);
        } else if (GTK_IS_BUTTON(object)) {
            g_signal_connect(object, "clicked", G_CALLBACK(OnClicked), data);
        } else {
            FailBinding(state, binding, "has a link event handler but is no label");
        }
        break;
    }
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

GtkWindow* LatestOtherWindow(const WindowState& except) {
    const WindowState* latest = nullptr;
    for (const auto& [id, state] : openWindows) {
        if (state.get() != &except && (latest == nullptr || state->openingOrder > latest->openingOrder)) {
            latest = state.get();
        }
    }
    return latest != nullptr ? latest->window : nullptr;
}

void RaiseCreated(const WindowState& state) {
    for (const EventBinding& binding : state.layout.events) {
        if (binding.event == UnitEvent::Created && binding.unitId == state.ref.windowUnitId) {
            binding.handler();
        }
    }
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

void FailLoudly(const std::string& message) {
    std::fprintf(stderr, "chenglan: toolkit: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string ValidUtf8(std::string_view text) {
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) {
        return std::string(text);
    }
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

void EnsureToolkit() {
    static bool initialised = false;
    if (initialised) {
        return;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        FailLoudly("cannot open the display (is DISPLAY set?)");
    }
    // GTK takes the user's locale for its input methods; numbers keep the C form everywhere.
    std::setlocale(LC_NUMERIC, "C");
    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    // The program's icon ("chenglan", in every size it is drawn in) comes with the program.
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(), "/chenglan/icons");
    GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_resource(css.Get(), "/chenglan/ui/chenglan.css");
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css.Get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    initialised = true;
}

WindowState* FindWindow(std::uint32_t windowId) {
    auto it = openWindows.find(windowId);
    return it == openWindows.end() ? nullptr : it->second.get();
}

GObject* FindUnit(UnitRef unit) {
    WindowState* state = FindWindow(unit.windowId);
    if (state == nullptr) {
        return nullptr;
    }
    auto it = state->units.find(unit.unitId);
    return it == state->units.end() ? nullptr : it->second;
}

GtkWidget* FindWidget(UnitRef unit) {
    GObject* object = FindUnit(unit);
    return object != nullptr && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
}

GtkWidget* PlacedWidget(GtkWidget* unit) {
    for (GtkWidget* widget = unit; widget != nullptr; widget = gtk_widget_get_parent(widget)) {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (parent != nullptr && (GTK_IS_FIXED(parent) || GTK_IS_LAYOUT(parent))) {
            return widget;
        }
    }
    return nullptr;
}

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
    EnsureToolkit();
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
    for (const EventBinding& binding : layout.events) {
        ConnectEvent(*state, binding);
    }
    g_signal_connect(state->window, "delete-event", G_CALLBACK(OnDeleteEvent), state.get());
    if (mode == WindowMode::Dialog) {
        gtk_window_set_modal(state->window, TRUE);
        gtk_window_set_transient_for(state->window, LatestOtherWindow(*state));
    }
    openWindows[window.windowId] = state;
    PublishOpened(*state);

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
    auto it = openWindows.find(window.windowId);
    if (it == openWindows.end() || it->second->ref.windowUnitId != window.windowUnitId) {
        return;
    }
    std::shared_ptr<WindowState> state = std::move(it->second);
    openWindows.erase(it);
    state->open = false;
    PublishClosed(window.windowId);
    DestroyToplevels(*state);
    unloadedWindows.push_back(std::move(state));
    if (releaseSource == 0) {
        releaseSource = g_idle_add(ReleaseUnloadedWindows, nullptr);
    }
}

void RunMessageLoop() {
    while (!openWindows.empty()) {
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
    EnsureToolkit();
    // Bounded, so that a busy source (a long tree load) cannot keep the caller here.
    const gint64 deadline = g_get_monotonic_time() + 50 * 1000;
    while (g_main_context_pending(nullptr) && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

void Delay(int milliseconds) {
    EnsureToolkit();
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
    EnsureToolkit();
    // The icon bits of the flags: 0x10 error, 0x20 question, 0x30 warning, 0x40 information.
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (flags & 0xF0) {
    case 0x10: type = GTK_MESSAGE_ERROR; break;
    case 0x20: type = GTK_MESSAGE_QUESTION; break;
    case 0x30: type = GTK_MESSAGE_WARNING; break;
    case 0x40: type = GTK_MESSAGE_INFO; break;
    default: break;
    }
    GtkWindow* parent = nullptr;
    std::uint64_t latest = 0;
    for (const auto& [id, state] : openWindows) {
        if (state->openingOrder > latest) {
            latest = state->openingOrder;
            parent = state->window;
        }
    }
    const std::string message = ValidUtf8(text);
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "");
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

void SetTransparency(NativeHandle window, int alpha) {
    for (const auto& [id, state] : openWindows) {
        if (reinterpret_cast<NativeHandle>(state->window) == window) {
            const int clamped = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
            gtk_widget_set_opacity(GTK_WIDGET(state->window), clamped / 255.0);
            return;
        }
    }
}
