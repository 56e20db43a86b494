// The table of open windows of the toolkit on GTK 3, the lookups of their units, and the start of
// GTK itself.

#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk {
namespace {

// Open windows by window identifier.
std::unordered_map<std::uint32_t, std::shared_ptr<WindowState>> openWindows;

// Both values are counted on each side. A decorated stored size of 400×300 has a client area of
// 394×272.
constexpr int StoredBorder = 3;
constexpr int StoredCaption = 22;

// The thread that started the toolkit; other threads read it, so it is atomic.
std::atomic<std::thread::id> uiThread;

}  // namespace

// Flushes stderr so the message is written before abort ends the process; the function never
// returns.
void FailLoudly(const std::string& message) {
    std::fprintf(stderr, "chenglan: toolkit: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Valid text is copied unchanged; otherwise g_utf8_make_valid replaces the invalid bytes. The
// length is passed, so the view needs no terminating NUL.
std::string ValidUtf8(std::string_view text) {
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) {
        return std::string(text);
    }
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

std::string UnitIdText(std::uint32_t unitId) {
    char text[16];
    // 255 becomes "0x000000FF", ten characters, which fit in the buffer with the terminating NUL.
    std::snprintf(text, sizeof text, "0x%08X", unitId);
    return text;
}

GdkRGBA BackgroundColour(GtkWidget* widget) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_BACKGROUND_COLOR,
                          &colour, nullptr);
    // A style that gives no colour leaves the result as transparent black.
    GdkRGBA result{0, 0, 0, 0};
    if (colour != nullptr) {
        result = *colour;
        gdk_rgba_free(colour);
    }
    return result;
}

// Runs once per process. The calling thread is recorded as the UI thread before GTK starts, and a
// failed start aborts, so initialised is only set after full success.
void EnsureToolkit() {
    static bool initialised = false;
    if (initialised) {
        return;
    }
    uiThread.store(std::this_thread::get_id(), std::memory_order_release);
    if (!gtk_init_check(nullptr, nullptr)) {
        FailLoudly("cannot open the display (is DISPLAY set?)");
    }
    // GTK takes the user's locale for its input methods; numbers keep the C form everywhere.
    std::setlocale(LC_NUMERIC, "C");
    // Registers the web view type before any layout that names it is loaded.
    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    // The program's icon ("chenglan", in every size it is drawn in) comes with the program.
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(), "/chenglan/icons");
    // The screen takes its own reference to the provider, so this local reference may end with the
    // function.
    GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_resource(css.Get(), "/chenglan/ui/chenglan.css");
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css.Get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    initialised = true;
}

// An undecorated window's stored size has no frame, so the client area is the whole stored size.
StoredFrame StoredFrameOf(GtkWindow* window) {
    if (!gtk_window_get_decorated(window)) {
        return {};
    }
    return {2 * StoredBorder, 2 * StoredBorder + StoredCaption};
}

void ClientSizeOf(GtkWindow* window, int storedWidth, int storedHeight, int* width, int* height) {
    const StoredFrame frame = StoredFrameOf(window);
    *width = std::max(1, storedWidth - frame.width);
    *height = std::max(1, storedHeight - frame.height);
}

bool OnUiThread() {
    // Before EnsureToolkit the stored id is the default one, which equals no thread's id, so every
    // thread is off the UI thread until then.
    return uiThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void AddOpenWindow(std::shared_ptr<WindowState> state) {
    const std::uint32_t windowId = state->ref.windowId;
    // A second window with the same identifier replaces the first in the table.
    openWindows[windowId] = std::move(state);
}

std::shared_ptr<WindowState> TakeOpenWindow(WindowRef window) {
    auto it = openWindows.find(window.windowId);
    // Both identifiers must match, so a reference whose window unit differs removes nothing and
    // gets null.
    if (it == openWindows.end() || it->second->ref.windowUnitId != window.windowUnitId) {
        return nullptr;
    }
    // The caller receives the table's shared pointer, and the table no longer owns the window
    // state.
    std::shared_ptr<WindowState> state = std::move(it->second);
    openWindows.erase(it);
    return state;
}

bool AnyWindowOpen() {
    return !openWindows.empty();
}

GtkWindow* LatestOpenWindow(const WindowState* except) {
    const WindowState* latest = nullptr;
    for (const auto& [id, state] : openWindows) {
        // The highest openingOrder wins, whatever order the map yields; the result is null when
        // only except or nothing is open.
        if (state.get() != except && (latest == nullptr || state->openingOrder > latest->openingOrder)) {
            latest = state.get();
        }
    }
    return latest != nullptr ? latest->window : nullptr;
}

WindowState* FindWindowByHandle(NativeHandle handle) {
    for (const auto& [id, state] : openWindows) {
        // A linear scan that compares each window's GtkWindow pointer with the handle.
        if (reinterpret_cast<NativeHandle>(state->window) == handle) {
            return state.get();
        }
    }
    return nullptr;
}

WindowState* FindWindow(std::uint32_t windowId) {
    auto it = openWindows.find(windowId);
    // The table keeps the state alive; the raw pointer must not be used after TakeOpenWindow
    // removes its entry and the returned shared pointer is released.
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
    // Units that are not widgets come back as null here, even though FindUnit finds them.
    return object != nullptr && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
}

GtkWidget* PlacedWidget(GtkWidget* unit) {
    // Starts at the unit itself and returns the first widget whose parent is a GtkFixed or
    // GtkLayout. An entry inside a frame placed in a GtkFixed gives the frame, and null means
    // nothing above it is placed.
    for (GtkWidget* widget = unit; widget != nullptr; widget = gtk_widget_get_parent(widget)) {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (parent != nullptr && (GTK_IS_FIXED(parent) || GTK_IS_LAYOUT(parent))) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace toolkit_gtk
