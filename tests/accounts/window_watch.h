#pragma once
// What real GTK shows of the program's windows while a test runs: which windows are mapped and
// unmapped, in order, and for every toast each transparency level that is set together with the
// window's top at that moment and, once it is opaque, how it looks. Also user actions that go
// through GDK's event queue, as a real click does, and a one-shot action run from the main loop.

#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "accounts/toast_window_units.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/pointer_events.h"
#include "support/window_probe.h"

namespace window_watch {

using window_probe::Geometry;

// One transparency level set on a toast window, and the window's top when it was set.
struct Level {
    int alpha = 0;
    std::int64_t top = 0;
    bool operator==(const Level&) const = default;
};

// How many pixels of a toast are its fill colour, a blend of the fill and the text colour (the text
// and its smoothed edges), or anything else.
struct PixelCounts {
    int fill = 0;
    int text = 0;
    int other = 0;
};

// A toast as it shows once it is opaque.
struct ToastLook {
    int width = 0;
    int height = 0;
    Geometry shape;
    Geometry label;
    std::int64_t shapeNumber = -1;
    std::int64_t fillColour = -1;
    std::int64_t labelBackColour = -1;
    std::int64_t textColour = -1;
    std::int64_t bold = -1;
    std::string fontFace;
    std::string caption;
    std::int64_t cornerColour = -1;  // the window's top-left pixel, 0x00BBGGRR
    PixelCounts pixels;              // against the fill and text colours read above
};

// One toast window from its mapping to its end.
struct ToastRecord {
    std::vector<Level> levels;
    ToastLook look;  // taken when the level 255 is set
    bool unmapped = false;

    // The step of the latest level: 0 for the first transparency, 1 to 20 fading in, 21 to 40 out.
    int Step() const { return static_cast<int>(levels.size()) - 1; }
};

// The window's pixels drawn into an image of its own, as 0x00BBGGRR, row by row.
inline std::vector<std::uint32_t> DrawnPixels(GtkWidget* window, int& width, int& height) {
    width = gtk_widget_get_allocated_width(window);
    height = gtk_widget_get_allocated_height(window);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* painter = cairo_create(image);
    gtk_widget_draw(window, painter);
    cairo_destroy(painter);
    cairo_surface_flush(image);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                                 y * cairo_image_surface_get_stride(image));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = row[x];
            pixels.push_back(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        }
    }
    cairo_surface_destroy(image);
    return pixels;
}

// Sorts each pixel: the fill, a point on the line from the fill to the text colour, or other.
inline PixelCounts CountPixels(const std::vector<std::uint32_t>& pixels, std::uint32_t fill, std::uint32_t text) {
    const auto channel = [](std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    PixelCounts counts;
    for (std::uint32_t pixel : pixels) {
        if (pixel == fill) {
            counts.fill++;
            continue;
        }
        // How far towards the text colour, taken from the channel in which the two differ most.
        int widest = 0;
        for (int shift : {0, 8, 16}) {
            if (std::abs(channel(text, shift) - channel(fill, shift)) >
                std::abs(channel(text, widest) - channel(fill, widest))) {
                widest = shift;
            }
        }
        const double towardsText = static_cast<double>(channel(pixel, widest) - channel(fill, widest)) /
                                   (channel(text, widest) - channel(fill, widest));
        bool onTheLine = towardsText >= -0.01 && towardsText <= 1.01;
        for (int shift : {0, 8, 16}) {
            const double expected = channel(fill, shift) + towardsText * (channel(text, shift) - channel(fill, shift));
            onTheLine = onTheLine && std::abs(channel(pixel, shift) - expected) <= 3.0;
        }
        (onTheLine ? counts.text : counts.other)++;
    }
    return counts;
}

inline ToastLook LookOfToast(GtkWidget* window) {
    ToastLook look;
    gtk_window_get_size(GTK_WINDOW(window), &look.width, &look.height);
    look.shape = window_probe::GeometryOf(ToastShape);
    look.label = window_probe::GeometryOf(ToastLabel);
    look.shapeNumber = ReadProperty(ToastShape, NumberProperty::Shape);
    look.fillColour = ReadProperty(ToastShape, NumberProperty::FillColour);
    look.labelBackColour = ReadProperty(ToastLabel, NumberProperty::BackColour);
    look.textColour = ReadProperty(ToastLabel, NumberProperty::TextColour);
    look.bold = ReadProperty(ToastLabel, NumberProperty::Bold);
    look.fontFace = ReadProperty(ToastLabel, TextProperty::FontFace);
    look.caption = ReadProperty(ToastLabel, TextProperty::Caption);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = DrawnPixels(window, width, height);
    look.cornerColour = pixels.empty() ? -1 : pixels.front();
    look.pixels = CountPixels(pixels, static_cast<std::uint32_t>(look.fillColour),
                              static_cast<std::uint32_t>(look.textColour));
    return look;
}

// Watches every window that maps and unmaps while it lives, through emission hooks on the widget
// signals; toast windows are followed level by level through their opacity notifications.
class WindowWatch {
public:
    // Called for every level set on a toast, after it is recorded; the record is the toast's own.
    std::function<void(const ToastRecord&, const Level&)> onLevel;

    WindowWatch() {
        // The widget signals exist once GTK has started and the button class is made.
        gtk_init_check(nullptr, nullptr);
        g_type_class_unref(g_type_class_ref(GTK_TYPE_BUTTON));
        m_mapHook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMap, this, nullptr);
        m_unmapHook = g_signal_add_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), 0, OnUnmap, this, nullptr);
        m_clickHook =
            g_signal_add_emission_hook(g_signal_lookup("clicked", GTK_TYPE_BUTTON), 0, OnClick, this, nullptr);
    }
    ~WindowWatch() {
        g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), m_mapHook);
        g_signal_remove_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), m_unmapHook);
        g_signal_remove_emission_hook(g_signal_lookup("clicked", GTK_TYPE_BUTTON), m_clickHook);
        // A toast window that outlives the watch reports to it no more.
        for (const std::unique_ptr<Connection>& connection : m_connections) {
            if (connection->window != nullptr) {
                g_object_remove_weak_pointer(G_OBJECT(connection->window),
                                             reinterpret_cast<gpointer*>(&connection->window));
                g_signal_handler_disconnect(connection->window, connection->handler);
            }
        }
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // "map:Name" and "unmap:Name" for every toplevel window, in order.
    const std::vector<std::string>& Log() const { return m_log; }
    // Every toast window mapped so far, in order.
    const std::vector<std::unique_ptr<ToastRecord>>& Toasts() const { return m_toasts; }

    // How many clicks the button has had so far, counted as each begins (before its handlers run,
    // so a click whose window a nested handler closes counts as well).
    int Clicks(const Unit& button) const {
        auto it = m_clicks.find(std::string(button.name));
        return it == m_clicks.end() ? 0 : it->second;
    }

    // Where an entry is in the log; -1 when it is not there.
    int IndexOf(const std::string& entry) const {
        for (std::size_t i = 0; i < m_log.size(); ++i) {
            if (m_log[i] == entry) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

private:
    struct Connection {
        GtkWidget* window;
        gulong handler;
    };
    struct OpacityContext {
        WindowWatch* watch;
        ToastRecord* record;
    };

    static std::string NameOf(GtkWidget* widget) { return gtk_widget_get_name(widget); }

    static gboolean OnMap(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        auto* watch = static_cast<WindowWatch*>(data);
        auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
        if (!GTK_IS_WINDOW(widget) || !gtk_widget_is_toplevel(widget)) {
            return TRUE;
        }
        watch->m_log.push_back("map:" + NameOf(widget));
        if (NameOf(widget) == ToastWindowUnit.name) {
            watch->m_toasts.push_back(std::make_unique<ToastRecord>());
            auto context = std::make_unique<OpacityContext>(OpacityContext{watch, watch->m_toasts.back().get()});
            const gulong handler = g_signal_connect_data(
                widget, "notify::opacity", G_CALLBACK(OnOpacity), context.release(),
                [](gpointer owned, GClosure*) { std::unique_ptr<OpacityContext>(static_cast<OpacityContext*>(owned)); },
                GConnectFlags{});
            watch->m_connections.push_back(std::make_unique<Connection>(Connection{widget, handler}));
            g_object_add_weak_pointer(G_OBJECT(widget),
                                      reinterpret_cast<gpointer*>(&watch->m_connections.back()->window));
        }
        return TRUE;
    }

    static gboolean OnUnmap(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        auto* watch = static_cast<WindowWatch*>(data);
        auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
        if (GTK_IS_WINDOW(widget) && gtk_widget_is_toplevel(widget)) {
            watch->m_log.push_back("unmap:" + NameOf(widget));
            if (NameOf(widget) == ToastWindowUnit.name && !watch->m_toasts.empty()) {
                watch->m_toasts.back()->unmapped = true;
            }
        }
        return TRUE;
    }

    static gboolean OnClick(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        static_cast<WindowWatch*>(data)->m_clicks[NameOf(GTK_WIDGET(g_value_get_object(&values[0])))]++;
        return TRUE;
    }

    static void OnOpacity(GtkWidget* window, GParamSpec*, gpointer data) {
        auto* context = static_cast<OpacityContext*>(data);
        const Level level{static_cast<int>(std::lround(gtk_widget_get_opacity(window) * 255)),
                          ReadProperty(ToastWindowUnit, NumberProperty::Top)};
        context->record->levels.push_back(level);
        if (level.alpha == 255) {
            context->record->look = LookOfToast(window);
        }
        if (context->watch->onLevel) {
            context->watch->onLevel(*context->record, level);
        }
    }

    gulong m_mapHook = 0;
    gulong m_unmapHook = 0;
    gulong m_clickHook = 0;
    std::map<std::string, int> m_clicks;
    std::vector<std::string> m_log;
    std::vector<std::unique_ptr<ToastRecord>> m_toasts;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

// Puts a left-button press and release on the button into GDK's event queue, as the X server's
// events of a click arrive: the click is handled when the main loop next runs.
inline void QueueClick(UnitRef button) {
    GtkWidget* widget = toolkit_testing::UnitWidget(button);
    if (widget == nullptr || !GTK_IS_BUTTON(widget) || !gtk_widget_get_realized(widget)) {
        ADD_FAILURE() << "no realized button to click";
        return;
    }
    GdkWindow* window = gtk_button_get_event_window(GTK_BUTTON(widget));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        pointer_events::QueueButton(window, type, GDK_BUTTON_PRIMARY, gtk_widget_get_allocated_width(widget) / 2.0,
                                    gtk_widget_get_allocated_height(widget) / 2.0);
    }
}

// Runs the action once, the next time the main loop looks for work.
inline void Soon(std::function<void()> action) {
    auto owned = std::make_unique<std::function<void()>>(std::move(action));
    g_idle_add(
        [](gpointer data) -> gboolean {
            std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
            (*run)();
            return G_SOURCE_REMOVE;
        },
        owned.release());
}

}  // namespace window_watch
