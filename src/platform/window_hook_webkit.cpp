#include "platform/window_hook.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

// The routine of a hooked page window lives on the widget itself, so a hook lasts exactly as long as
// the window that it watches and a second hook finds and replaces the first.
constexpr char RightReleaseRoutineKey[] = "chenglan-right-release-routine";

bool browserContextMenuShown = true;

GtkWidget* PageWidget(NativeHandle handle) {
    auto* object = reinterpret_cast<GObject*>(handle);
    if (object == nullptr || !WEBKIT_IS_WEB_VIEW(object)) {
        return nullptr;
    }
    return GTK_WIDGET(object);
}

MessageHookRoutine RoutineOf(GtkWidget* page) {
    return reinterpret_cast<MessageHookRoutine>(g_object_get_data(G_OBJECT(page), RightReleaseRoutineKey));
}

// Whether the event's position lies over the page's own area. GTK hands a widget the release of
// every press it had, wherever the pointer has gone since; a window receives the release message
// only when the button comes up over it.
bool OverPage(GtkWidget* page, const GdkEventButton* event) {
    double x = event->x;
    double y = event->y;
    // The position is relative to the event's window; bring it to the page's own.
    GdkWindow* pageWindow = gtk_widget_get_window(page);
    GdkWindow* window = event->window;
    for (; window != nullptr && window != pageWindow; window = gdk_window_get_parent(window)) {
        gdk_window_coords_to_parent(window, x, y, &x, &y);
    }
    if (window == nullptr) {
        return false;
    }
    if (!gtk_widget_get_has_window(page)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(page, &allocation);
        x -= allocation.x;
        y -= allocation.y;
    }
    return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(page) && y < gtk_widget_get_allocated_height(page);
}

gboolean OnButtonReleased(GtkWidget* page, GdkEventButton* event, gpointer) {
    if (event->type == GDK_BUTTON_RELEASE && event->button == GDK_BUTTON_SECONDARY && OverPage(page, event)) {
        if (MessageHookRoutine routine = RoutineOf(page)) {
            routine(RightButtonReleasedMessage, event->button, static_cast<std::intptr_t>(event->x),
                    static_cast<std::intptr_t>(event->y));
        }
    }
    // The page still receives its mouse-up.
    return FALSE;
}

gboolean OnBrowserContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    // TRUE tells WebKit that the menu has been dealt with, so it shows none of its own.
    return browserContextMenuShown ? FALSE : TRUE;
}

}  // namespace

NativeHandle FindPageInputWindow(NativeHandle browserView) {
    // A WebKitGTK view draws the page that its web process renders and receives the page's pointer
    // events itself: the view is the page's input window.
    return reinterpret_cast<NativeHandle>(PageWidget(browserView));
}

bool HookWindowMessage(NativeHandle pageWindow, unsigned messageNumber, MessageHookRoutine routine) {
    GtkWidget* page = PageWidget(pageWindow);
    if (page == nullptr || messageNumber != RightButtonReleasedMessage || routine == nullptr) {
        return false;
    }
    bool firstHook = RoutineOf(page) == nullptr;
    g_object_set_data(G_OBJECT(page), RightReleaseRoutineKey, reinterpret_cast<gpointer>(routine));
    if (firstHook) {
        g_signal_connect(page, "button-release-event", G_CALLBACK(OnButtonReleased), nullptr);
        g_signal_connect(page, "context-menu", G_CALLBACK(OnBrowserContextMenu), nullptr);
    }
    return true;
}

void SetBrowserContextMenuShown(bool shown) {
    browserContextMenuShown = shown;
}
