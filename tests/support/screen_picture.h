#pragma once
// What the screen shows in a rectangle, read from the X server's root window: what a person at the
// display sees there, other windows included. A test that reads the screen puts its window where
// no other test's window lies.

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace screen_picture {

// A rectangle of the screen, its colours as 0x00RRGGBB row by row; empty when it could not be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};

inline Picture Take(int left, int top, int width, int height) {
    Picture picture;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left, top, width, height);
    if (shot == nullptr) {
        return picture;
    }
    picture.width = gdk_pixbuf_get_width(shot);
    picture.height = gdk_pixbuf_get_height(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < picture.height; ++y) {
        const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(shot);
        for (int x = 0; x < picture.width; ++x) {
            const guchar* pixel = row + x * channels;
            picture.pixels.push_back((std::uint32_t{pixel[0]} << 16) | (pixel[1] << 8) | pixel[2]);
        }
    }
    g_object_unref(shot);
    return picture;
}

// Where a widget lies on the screen: its left, top, width and height.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline Place PlaceOf(GtkWidget* widget) {
    Place place;
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &place.left, &place.top);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
    place.left += originX;
    place.top += originY;
    place.width = gtk_widget_get_allocated_width(widget);
    place.height = gtk_widget_get_allocated_height(widget);
    return place;
}

// What the screen shows where the widget lies.
inline Picture PictureOf(GtkWidget* widget) {
    const Place place = PlaceOf(widget);
    return Take(place.left, place.top, place.width, place.height);
}

}  // namespace screen_picture
