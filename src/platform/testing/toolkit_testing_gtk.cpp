// Test support on GTK: user actions on units, waits on the message loop, what the widgets show.

#include "platform/testing/toolkit_testing.h"

#include "platform/internal/toolkit_queue_shared_gtk.h"
#include "platform/internal/toolkit_tree_model_gtk.h"
#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_testing {
namespace {

using toolkit_gtk::FindWindow;
using toolkit_gtk::TreeUi;

// Looks the tree up in its open window's table of trees; nullptr when the window is closed or has
// no tree with that id.
const TreeUi* TreeOf(UnitRef tree) {
    toolkit_gtk::WindowState* window = FindWindow(tree.windowId);
    if (window == nullptr) {
        return nullptr;
    }
    auto it = window->trees.find(tree.unitId);
    return it == window->trees.end() ? nullptr : &it->second;
}

// The row of an item, or of the top level for item 0.
bool RowOf(const TreeUi& tree, TreeItem item, GtkTreeIter* row) {
    return toolkit_gtk::FindItemRow(tree.model.Get(), item, row);
}

// Whether tree and progress-bar changes wait for the UI thread, the calling thread's own included.
bool QueuedChangesPending() {
    toolkit_gtk::queue::ThisThread().Publish();
    toolkit_gtk::queue::Shared& shared = toolkit_gtk::queue::TheShared();
    std::lock_guard lock(shared.mutex);
    // Changes are pending while a drain is scheduled or the shared queue is not done; both are
    // read under one lock so they agree.
    return shared.drainScheduled || !shared.queue.Done();
}

}  // namespace

GtkWidget* UnitWidget(UnitRef unit) {
    return toolkit_gtk::FindWidget(unit);
}

void ClickButton(UnitRef button) {
    GtkWidget* widget = UnitWidget(button);
    // A missing unit, or one that is not a button, is ignored without a message.
    if (widget != nullptr && GTK_IS_BUTTON(widget)) {
        gtk_button_clicked(GTK_BUTTON(widget));
    }
}

bool ActivateTreeItem(UnitRef tree, TreeItem item) {
    const TreeUi* ui = TreeOf(tree);
    GtkTreeIter row;
    if (ui == nullptr || !RowOf(*ui, item, &row)) {
        return false;
    }
    GtkTreePath* path = gtk_tree_model_get_path(ui->model.Get(), &row);
    // The row is expanded into view and made the cursor row before activation, as a user's click
    // would leave it.
    gtk_tree_view_expand_to_path(ui->view, path);
    gtk_tree_view_set_cursor(ui->view, path, nullptr, FALSE);
    gtk_tree_view_row_activated(ui->view, path, gtk_tree_view_get_column(ui->view, 0));
    gtk_tree_path_free(path);
    return true;
}

void ChooseMenuItem(UnitRef item) {
    GtkWidget* widget = UnitWidget(item);
    if (widget != nullptr && GTK_IS_MENU_ITEM(widget)) {
        gtk_menu_item_activate(GTK_MENU_ITEM(widget));
    }
}

void PressLeftButton(UnitRef label) {
    GtkWidget* widget = UnitWidget(label);
    if (widget == nullptr) {
        return;
    }
    // The press goes to the widget when it is an event box, and otherwise to its parent; an
    // unrealized receiver has no GdkWindow to carry the event.
    GtkWidget* receiver = GTK_IS_EVENT_BOX(widget) ? widget : gtk_widget_get_parent(widget);
    if (receiver == nullptr || !gtk_widget_get_realized(receiver)) {
        return;
    }
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops the event's reference to its window, hence the extra g_object_ref here.
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(receiver)));
    event->button.button = GDK_BUTTON_PRIMARY;
    event->button.x = 1;
    event->button.y = 1;
    event->button.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(receiver));
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_widget_event(receiver, event);
    gdk_event_free(event);
}

void FollowLink(UnitRef label) {
    GtkWidget* widget = UnitWidget(label);
    if (widget != nullptr && GTK_IS_LABEL(widget)) {
        gboolean handled = FALSE;
        // Emitting activate-link runs the label's handlers synchronously; handled receives the
        // signal's boolean return.
        g_signal_emit_by_name(widget, "activate-link", "#", &handled);
    }
}

bool RunUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    toolkit_gtk::EnsureToolkit();
    // g_get_monotonic_time counts microseconds, so a 5000 ms timeout puts the deadline 5 000 000
    // units ahead.
    const gint64 deadline = g_get_monotonic_time() + timeout.count() * 1000;
    while (!predicate()) {
        if (g_get_monotonic_time() >= deadline) {
            // The predicate gets one last look at the deadline, so a condition met by the final
            // iteration still counts.
            return predicate();
        }
        // Wake up at least every few milliseconds to look at the predicate and the clock.
        const guint wakeUp = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        // When another source woke the loop first, the 5 ms timer is still attached and is
        // removed, so timers do not pile up with each pass.
        if (GSource* source = g_main_context_find_source_by_id(nullptr, wakeUp)) {
            g_source_destroy(source);
        }
    }
    return true;
}

bool WaitForQueuedChanges(std::chrono::milliseconds timeout) {
    return RunUntil([] { return !QueuedChangesPending(); }, timeout);
}

bool IsUnitVisible(UnitRef unit) {
    GtkWidget* widget = UnitWidget(unit);
    for (; widget != nullptr; widget = gtk_widget_get_parent(widget)) {
        if (!gtk_widget_get_visible(widget)) {
            return false;
        }
    }
    // For a missing widget the walk ends at once, so only this check turns a missing unit into
    // false.
    return UnitWidget(unit) != nullptr;
}

std::string ShownItemText(UnitRef tree, TreeItem item) {
    const TreeUi* ui = TreeOf(tree);
    GtkTreeIter row;
    if (ui == nullptr || !RowOf(*ui, item, &row)) {
        return {};
    }
    gchar* text = nullptr;
    // gtk_tree_model_get hands back a newly allocated copy of the text column, freed with g_free
    // below.
    gtk_tree_model_get(ui->model.Get(), &row, toolkit_gtk::TreeColumnText, &text, -1);
    std::string shown = text != nullptr ? text : "";
    g_free(text);
    return shown;
}

TreeItem ShownChild(UnitRef tree, TreeItem parent, int index) {
    const TreeUi* ui = TreeOf(tree);
    GtkTreeIter parentRow;
    GtkTreeIter child;
    // Parent 0 is the top level, which GTK takes as a null parent iterator; a nonzero parent with
    // no row gives 0.
    if (ui == nullptr || (parent != 0 && !RowOf(*ui, parent, &parentRow))) {
        return 0;
    }
    GtkTreeModel* model = ui->model.Get();
    if (!gtk_tree_model_iter_nth_child(model, &child, parent != 0 ? &parentRow : nullptr, index)) {
        return 0;
    }
    guint item = 0;
    // The item id comes from the model's item column, not from the row's position.
    gtk_tree_model_get(model, &child, toolkit_gtk::TreeColumnItem, &item, -1);
    return item;
}

int ShownChildCount(UnitRef tree, TreeItem parent) {
    const TreeUi* ui = TreeOf(tree);
    GtkTreeIter parentRow;
    if (ui == nullptr || (parent != 0 && !RowOf(*ui, parent, &parentRow))) {
        return 0;
    }
    return gtk_tree_model_iter_n_children(ui->model.Get(), parent != 0 ? &parentRow : nullptr);
}

}  // namespace toolkit_testing
