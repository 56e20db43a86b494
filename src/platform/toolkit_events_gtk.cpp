// The events of a window's units on GTK 3: the handlers a layout binds, connected to the signals of
// the widgets that raise them.

#include <webkit2/webkit2.h>

#include <string>

#include "platform/internal/toolkit_browser_gtk.h"
#include "platform/internal/toolkit_events_gtk.h"
#include "platform/internal/toolkit_tree_gtk.h"

namespace toolkit_gtk {
namespace {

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

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer data) {
    // The blank page that a write of the address passes through is the toolkit's, not a page of the
    // program's; the browser piece goes on from it only after this handler has run.
    if (loadEvent == WEBKIT_LOAD_FINISHED && !IsDetourLoad(view)) {
        AsHandler(data)();
    }
}

gboolean OnActivateLink(GtkLabel*, gchar*, gpointer data) {
    AsHandler(data)();
    return TRUE;  // the handler decides what a link opens
}

std::string_view UnitName(const WindowState& state, std::uint32_t unitId) {
    for (const Unit& unit : state.layout.units) {
        if (unit.unitId == unitId) {
            return unit.name;
        }
    }
    return {};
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

}  // namespace

void ConnectEvents(WindowState& state) {
    for (const EventBinding& binding : state.layout.events) {
        ConnectEvent(state, binding);
    }
}

void RaiseCreated(const WindowState& state) {
    for (const EventBinding& binding : state.layout.events) {
        if (binding.event == UnitEvent::Created && binding.unitId == state.ref.windowUnitId) {
            binding.handler();
        }
    }
}

}  // namespace toolkit_gtk
