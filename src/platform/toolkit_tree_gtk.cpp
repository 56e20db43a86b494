// Tree views on the UI thread: the model and column the toolkit gives each tree, and the current
// item that a tree's item event acts on. The rows come from the queue piece, which fills them in
// the window state.

#include "platform/internal/toolkit_tree_gtk.h"
#include "platform/internal/toolkit_tree_model_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {
namespace {

GQuark CurrentItemQuark() {
    static const GQuark quark = g_quark_from_static_string("chenglan-current-item");
    return quark;
}

// Opens a closed category or closes an open one; a row without children has nothing to open.
void ToggleRow(GtkTreeView* view, GtkTreePath* path) {
    if (gtk_tree_view_row_expanded(view, path)) {
        gtk_tree_view_collapse_row(view, path);
    } else {
        gtk_tree_view_expand_row(view, path, FALSE);
    }
}

// A double-click on a row opens or closes it, as on a Windows tree view. The first click of the two
// has raised the item event already; a press on the row's arrow is left to GTK, which opens or
// closes the row at each press there.
gboolean OnTreeButtonPressed(GtkWidget* widget, GdkEventButton* event, gpointer) {
    GtkTreeView* view = GTK_TREE_VIEW(widget);
    if (event->type != GDK_2BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY ||
        event->window != gtk_tree_view_get_bin_window(view)) {
        return FALSE;
    }
    GtkTreePath* path = nullptr;
    GtkTreeViewColumn* column = nullptr;
    if (gtk_tree_view_get_path_at_pos(view, static_cast<int>(event->x), static_cast<int>(event->y), &path, &column,
                                      nullptr, nullptr)) {
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(view, path, column, &cell);
        if (event->x >= cell.x) {
            ToggleRow(view, path);
        }
        gtk_tree_path_free(path);
    }
    return FALSE;
}

// Enter on a row raises the item event, as a click does, and opens or closes a category. Runs after
// the item event's handler.
void OnTreeRowActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn*, gpointer) {
    GdkEvent* event = gtk_get_current_event();
    if (event == nullptr) {
        return;
    }
    if (event->type == GDK_KEY_PRESS &&
        (event->key.keyval == GDK_KEY_Return || event->key.keyval == GDK_KEY_KP_Enter ||
         event->key.keyval == GDK_KEY_ISO_Enter)) {
        ToggleRow(view, path);
    }
    gdk_event_free(event);
}

}  // namespace

void LoadExpanderIcons() {
    static bool loaded = false;
    if (loaded) {
        return;
    }
    loaded = true;
    for (const char* name : {"pan-end-symbolic", "pan-down-symbolic", "pan-start-symbolic"}) {
        // The load is what counts; the icon itself is not kept.
        GObjectPtr<GdkPixbuf> icon(gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), name, 16,
                                                            GTK_ICON_LOOKUP_FORCE_SYMBOLIC, nullptr));
    }
}

void PrepareTree(WindowState& state, std::uint32_t unitId, GtkTreeView* view) {
    TreeUi& tree = state.trees[unitId];
    tree.view = view;
    tree.model.Reset(NewItemTreeModel());
    gtk_tree_view_set_model(view, tree.model.Get());
    if (gtk_tree_view_get_n_columns(view) == 0) {
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        GtkTreeViewColumn* column =
            gtk_tree_view_column_new_with_attributes("", renderer, "text", TreeColumnText, nullptr);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_append_column(view, column);
        // Every row has the same height, so fifty thousand rows need no measuring.
        gtk_tree_view_set_fixed_height_mode(view, TRUE);
    }
    LoadExpanderIcons();
    gtk_tree_view_set_headers_visible(view, FALSE);
    gtk_tree_view_set_activate_on_single_click(view, TRUE);
    gtk_tree_view_set_enable_search(view, FALSE);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnTreeButtonPressed), nullptr);
    g_signal_connect_after(view, "row-activated", G_CALLBACK(OnTreeRowActivated), nullptr);
}

void SetCurrentItem(GtkTreeView* view, GtkTreePath* path) {
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    GtkTreeIter iter;
    guint item = 0;
    if (model != nullptr && gtk_tree_model_get_iter(model, &iter, path)) {
        gtk_tree_model_get(model, &iter, TreeColumnItem, &item, -1);
    }
    g_object_set_qdata(G_OBJECT(view), CurrentItemQuark(), GUINT_TO_POINTER(item));
}

TreeItem ReadCurrentItem(UnitRef tree) {
    GtkWidget* widget = FindWidget(tree);
    if (widget == nullptr || !GTK_IS_TREE_VIEW(widget)) {
        return 0;
    }
    if (gpointer current = g_object_get_qdata(G_OBJECT(widget), CurrentItemQuark())) {
        return GPOINTER_TO_UINT(current);
    }
    // No item event yet: the item under the cursor, if any.
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(widget), &path, nullptr);
    if (path == nullptr) {
        return 0;
    }
    SetCurrentItem(GTK_TREE_VIEW(widget), path);
    gtk_tree_path_free(path);
    return GPOINTER_TO_UINT(g_object_get_qdata(G_OBJECT(widget), CurrentItemQuark()));
}

void WriteCurrentItem(UnitRef tree, TreeItem item) {
    WindowState* window = FindWindow(tree.windowId);
    if (window == nullptr) {
        return;
    }
    auto ui = window->trees.find(tree.unitId);
    if (ui == window->trees.end()) {
        return;
    }
    GtkTreeIter row;
    if (!FindItemRow(ui->second.model.Get(), item, &row)) {
        return;
    }
    GtkTreePath* path = gtk_tree_model_get_path(ui->second.model.Get(), &row);
    gtk_tree_view_expand_to_path(ui->second.view, path);
    gtk_tree_view_set_cursor(ui->second.view, path, nullptr, FALSE);
    g_object_set_qdata(G_OBJECT(ui->second.view), CurrentItemQuark(), GUINT_TO_POINTER(item));
    gtk_tree_path_free(path);
}

}  // namespace toolkit_gtk
