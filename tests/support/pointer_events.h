#pragma once
// Pointer events made by hand as GDK makes them from the X server's: for tests that move the pointer
// and press and release mouse buttons on real widgets, either handled at once or queued like a real
// click.

#include <gtk/gtk.h>

#include <memory>

namespace pointer_events {

namespace detail {

using EventPtr = std::unique_ptr<GdkEvent, decltype(&gdk_event_free)>;

// A pointer event at x, y of the window (and the matching point of the screen), from the display's
// pointer, at the current time. It is marked as sent by another client, which is what it is. Button
// and motion events share these fields.
template <typename Fields>
inline EventPtr PointerEvent(GdkWindow* window, GdkEventType type, double x, double y, Fields GdkEvent::*kind) {
    EventPtr event(gdk_event_new(type), &gdk_event_free);
    Fields& fields = event.get()->*kind;
    fields.window = GDK_WINDOW(g_object_ref(window));  // the event owns a reference
    fields.send_event = TRUE;
    fields.time = GDK_CURRENT_TIME;
    fields.x = x;
    fields.y = y;
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    fields.x_root = originX + x;
    fields.y_root = originY + y;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(event.get(), gdk_seat_get_pointer(seat));
    // GTK's gestures (a tree view's clicks) look at the device that the event came from.
    gdk_event_set_source_device(event.get(), gdk_seat_get_pointer(seat));
    return event;
}

inline EventPtr ButtonEvent(GdkWindow* window, GdkEventType type, guint button, double x, double y) {
    EventPtr event = PointerEvent(window, type, x, y, &GdkEvent::button);
    event->button.button = button;
    return event;
}

}  // namespace detail

// Hands one button event at x, y of the window to GTK, as GDK delivers a real one: every handler
// has run when it returns. A release goes to the widget that had the press wherever the pointer is
// by then, so the point may lie outside the widget.
inline void SendButton(GdkWindow* window, GdkEventType type, guint button, double x, double y) {
    gtk_main_do_event(detail::ButtonEvent(window, type, button, x, y).get());
}

// The same on the widget's window (the rows of a tree view lie on a window of their own).
inline void SendButton(GtkWidget* widget, GdkEventType type, guint button, double x, double y) {
    SendButton(gtk_widget_get_window(widget), type, button, x, y);
}

// The same at the widget's middle.
inline void SendButton(GtkWidget* widget, GdkEventType type, guint button) {
    SendButton(widget, type, button, gtk_widget_get_allocated_width(widget) / 2.0,
               gtk_widget_get_allocated_height(widget) / 2.0);
}

// The pointer moved to x, y of the window, as GDK hands on a motion from the X server: a tree view
// takes a click only on the row the pointer came over.
inline void SendMotion(GdkWindow* window, double x, double y) {
    gtk_main_do_event(detail::PointerEvent(window, GDK_MOTION_NOTIFY, x, y, &GdkEvent::motion).get());
}

// Puts one button event at x, y of the window into GDK's event queue, as the X server's events
// arrive: it is handled when the main loop next runs.
inline void QueueButton(GdkWindow* window, GdkEventType type, guint button, double x, double y) {
    gdk_event_put(detail::ButtonEvent(window, type, button, x, y).get());
}

}  // namespace pointer_events
