#pragma once
// What GTK shows of a unit: where it sits, how large it is, its parent unit, the colours it draws.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"

namespace window_probe {

// Where a unit sits in its parent container and how large GTK made it.
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

inline GtkWidget* PlacedOf(GtkWidget* widget) {
    for (; widget != nullptr; widget = gtk_widget_get_parent(widget)) {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (parent != nullptr && (GTK_IS_FIXED(parent) || GTK_IS_LAYOUT(parent))) {
            return widget;
        }
    }
    return nullptr;
}

inline Geometry GeometryOf(UnitRef unit) {
    GtkWidget* placed = PlacedOf(toolkit_testing::UnitWidget(unit));
    if (placed == nullptr) {
        return {-1, -1, -1, -1};
    }
    Geometry geometry;
    gtk_widget_translate_coordinates(placed, gtk_widget_get_parent(placed), 0, 0, &geometry.left, &geometry.top);
    GtkAllocation allocation;
    gtk_widget_get_allocation(placed, &allocation);
    geometry.width = allocation.width;
    geometry.height = allocation.height;
    return geometry;
}

// The name of the nearest ancestor that is a unit (the toolkit names unit widgets after units).
inline std::string ParentUnitName(UnitRef unit, const std::vector<std::string>& unitNames) {
    GtkWidget* placed = PlacedOf(toolkit_testing::UnitWidget(unit));
    for (GtkWidget* widget = placed != nullptr ? gtk_widget_get_parent(placed) : nullptr; widget != nullptr;
         widget = gtk_widget_get_parent(widget)) {
        const std::string name = gtk_widget_get_name(widget);
        for (const std::string& unitName : unitNames) {
            if (name == unitName) {
                return name;
            }
        }
    }
    return {};
}

// Waits until the window is shown and laid out.
inline bool WaitUntilShown(UnitRef unit) {
    return toolkit_testing::RunUntil([unit] {
        GtkWidget* widget = toolkit_testing::UnitWidget(unit);
        return widget != nullptr && gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1;
    });
}

// Lets a frame of the window pass. A change of style (a skin attached or removed) is taken up, and
// the window laid out for it, in the window's next frame; only then may it be drawn.
inline void WaitForFrame(WindowRef window) {
    GtkWidget* widget = toolkit_testing::UnitWidget({window.windowId, window.windowUnitId});
    GdkFrameClock* clock = widget != nullptr ? gtk_widget_get_frame_clock(widget) : nullptr;
    if (clock == nullptr) {
        return;
    }
    bool painted = false;
    const gulong handler = g_signal_connect(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }),
        &painted);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
    toolkit_testing::RunUntil([&painted] { return painted; }, std::chrono::milliseconds(1000));
    g_signal_handler_disconnect(clock, handler);
}

// The colour a widget draws at a point of its own area, as 0x00BBGGRR; -1 outside. The widget is
// drawn into an image of its own rather than read off the screen, where other tests' windows may
// cover it.
inline std::int64_t DrawnColour(GtkWidget* widget, int x, int y) {
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return -1;
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* painter = cairo_create(image);
    gtk_widget_draw(widget, painter);
    cairo_destroy(painter);
    cairo_surface_flush(image);
    const auto* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];  // 0x00RRGGBB
    cairo_surface_destroy(image);
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

// The colour a window draws at a point of its client area, as 0x00BBGGRR; -1 outside.
inline std::int64_t ShownColour(WindowRef window, int x, int y) {
    return DrawnColour(toolkit_testing::UnitWidget({window.windowId, window.windowUnitId}), x, y);
}

}  // namespace window_probe
