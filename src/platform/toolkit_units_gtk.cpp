// Unit kinds that GtkBuilder cannot express by itself (shape boxes, picture boxes), the exact sizes
// of placed units, and what every unit is given before its window is shown.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/internal/toolkit_browser_gtk.h"
#include "platform/internal/toolkit_tree_gtk.h"
#include "platform/internal/toolkit_units_gtk.h"

namespace toolkit_gtk {
namespace {

constexpr double Pi = std::numbers::pi;

GQuark ShapeQuark() {
    static const GQuark quark = g_quark_from_static_string("chenglan-shape");
    return quark;
}

// The shape number a shape box stores as its "shape-N" style class; 0 when none.
std::int64_t StoredShape(GtkWidget* widget) {
    for (int shape = 0; shape <= 7; ++shape) {
        const std::string name = "shape-" + std::to_string(shape);
        if (HasClass(widget, name.c_str())) {
            return shape;
        }
    }
    return 0;
}

// Shapes: 0 square, 1 rectangle, 2 ellipse, 3 circle, 4 rounded rectangle, 5 rounded square,
// 6 horizontal line, 7 vertical line. The rectangle is the whole box, so a box of shape 1 shows
// nothing but its fill colour; squares and circles are centred in the box.
void TraceShape(cairo_t* cr, std::int64_t shape, double width, double height) {
    const double side = std::min(width, height);
    double x = 0;
    double y = 0;
    double w = width;
    double h = height;
    if (shape == 0 || shape == 3 || shape == 5) {
        x = (width - side) / 2;
        y = (height - side) / 2;
        w = side;
        h = side;
    }
    switch (shape) {
    case 2:
    case 3:
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
        cairo_restore(cr);
        break;
    case 4:
    case 5: {
        const double r = std::min(w, h) / 6;
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -Pi / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, Pi / 2);
        cairo_arc(cr, x + r, y + h - r, r, Pi / 2, Pi);
        cairo_arc(cr, x + r, y + r, r, Pi, 3 * Pi / 2);
        cairo_close_path(cr);
        break;
    }
    case 6:
        cairo_rectangle(cr, 0, std::floor(height / 2), width, 1);
        break;
    case 7:
        cairo_rectangle(cr, std::floor(width / 2), 0, 1, height);
        break;
    default:
        cairo_rectangle(cr, x, y, w, h);
        break;
    }
}

gboolean DrawShapeBox(GtkWidget* widget, cairo_t* cr, gpointer) {
    if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) {
        return FALSE;
    }
    const GdkRGBA fill = BackgroundColour(widget);
    const std::int64_t shape = ReadShape(widget);
    gdk_cairo_set_source_rgba(cr, &fill);
    TraceShape(cr, shape, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    cairo_fill(cr);
    return FALSE;  // the children are drawn over the shape
}

gboolean DrawPictureBox(GtkWidget* widget, cairo_t* cr, gpointer) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    gtk_render_background(context, cr, 0, 0, width, height);
    gtk_render_frame(context, cr, 0, 0, width, height);
    return FALSE;
}

// GtkFixed and GtkLayout give a child at least its minimum size, which a theme's font can make a
// pixel or two larger than the layout's box. A unit is laid out as its layout says: each child that
// has a size of its own gets exactly that size.
void KeepExactSizes(GtkWidget* container, GdkRectangle*, gpointer) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* link = children; link != nullptr; link = link->next) {
        GtkWidget* child = GTK_WIDGET(link->data);
        int width = -1;
        int height = -1;
        gtk_widget_get_size_request(child, &width, &height);
        GtkAllocation allocation;
        gtk_widget_get_allocation(child, &allocation);
        if (!gtk_widget_get_visible(child) || width < 0 || height < 0 ||
            (allocation.width == width && allocation.height == height)) {
            continue;
        }
        allocation.width = width;
        allocation.height = height;
        gtk_widget_size_allocate(child, &allocation);
    }
    g_list_free(children);
}

GQuark ExactQuark() {
    static const GQuark quark = g_quark_from_static_string("chenglan-exact-sizes");
    return quark;
}

// The layout file gives the window's stored size, frame included; GTK sizes the client area alone.
void SizeClientArea(GtkWindow* window) {
    int storedWidth = -1;
    int storedHeight = -1;
    gtk_window_get_default_size(window, &storedWidth, &storedHeight);
    int width = 0;
    int height = 0;
    ClientSizeOf(window, storedWidth, storedHeight, &width, &height);
    // A size the file leaves unset (-1) stays unset.
    gtk_window_set_default_size(window, storedWidth > 0 ? width : -1, storedHeight > 0 ? height : -1);
}

void KeepChildrenExact(GtkWidget* container) {
    if (container == nullptr || g_object_get_qdata(G_OBJECT(container), ExactQuark()) != nullptr) {
        return;
    }
    g_object_set_qdata(G_OBJECT(container), ExactQuark(), GINT_TO_POINTER(1));
    g_signal_connect_after(container, "size-allocate", G_CALLBACK(KeepExactSizes), nullptr);
}

}  // namespace

bool HasClass(GtkWidget* widget, const char* name) {
    return gtk_style_context_has_class(gtk_widget_get_style_context(widget), name);
}

std::int64_t ReadShape(GtkWidget* widget) {
    return GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(widget), ShapeQuark()));
}

void WriteShape(GtkWidget* widget, std::int64_t shape) {
    g_object_set_qdata(G_OBJECT(widget), ShapeQuark(), GINT_TO_POINTER(static_cast<int>(shape)));
    gtk_widget_queue_draw(widget);
}

void PrepareUnits(WindowState& state) {
    SizeClientArea(state.window);
    for (auto& [unitId, object] : state.units) {
        if (GtkWidget* placed = GTK_IS_WIDGET(object) ? PlacedWidget(GTK_WIDGET(object)) : nullptr) {
            KeepChildrenExact(gtk_widget_get_parent(placed));
        }
    }
    for (auto& [unitId, object] : state.units) {
        if (GTK_IS_TREE_VIEW(object)) {
            PrepareTree(state, unitId, GTK_TREE_VIEW(object));
            continue;
        }
        if (!GTK_IS_WIDGET(object)) {
            continue;
        }
        GtkWidget* widget = GTK_WIDGET(object);
        if (GTK_IS_ENTRY(widget)) {
            // An edit box is as narrow as its layout says, not the theme's 150-pixel minimum.
            gtk_entry_set_width_chars(GTK_ENTRY(widget), 0);
        }
        if (GTK_IS_LABEL(widget) && !gtk_label_get_line_wrap(GTK_LABEL(widget)) &&
            gtk_label_get_ellipsize(GTK_LABEL(widget)) == PANGO_ELLIPSIZE_NONE) {
            // A text wider than its label ends in an ellipsis instead of widening the label.
            gtk_label_set_ellipsize(GTK_LABEL(widget), PANGO_ELLIPSIZE_END);
        }
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            PrepareBrowserView(WEBKIT_WEB_VIEW(widget));
        }
        if (HasClass(widget, "shape-box")) {
            // A layout has windows of its own, which clip the children (a browser view) to the box,
            // and it keeps its size whatever the children reach.
            if (!GTK_IS_LAYOUT(widget)) {
                FailLoudly(std::string(state.layout.resourcePath) + ": shape box \"" + gtk_widget_get_name(widget) +
                           "\" must be a GtkLayout");
            }
            g_object_set_qdata(object, ShapeQuark(), GINT_TO_POINTER(StoredShape(widget)));
            g_signal_connect(widget, "draw", G_CALLBACK(DrawShapeBox), nullptr);
        } else if (HasClass(widget, "picture-box")) {
            g_signal_connect(widget, "draw", G_CALLBACK(DrawPictureBox), nullptr);
        }
    }
}

}  // namespace toolkit_gtk
