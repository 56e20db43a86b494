// Trees and progress bars, which the playlist loader thread writes while the UI thread runs.
//
// Calls from any thread record what they change at once (so an item is usable as a parent, and
// its value and text can be read, the moment AddTreeItem returns) and queue the widget work. The
// UI thread applies the queue in order, in slices of a few milliseconds from an idle callback, so
// that drawing and input go on between slices however long the load is.

#include <deque>
#include <mutex>
#include <span>

#include "platform/toolkit.h"
#include "platform/toolkit_gtk_private.h"

namespace toolkit_gtk {
namespace {

// Work per idle dispatch: short enough to keep a 60 Hz frame, long enough to load quickly.
constexpr gint64 SliceMicroseconds = 8000;
constexpr int OperationsBetweenClockReads = 64;

struct OpenRecord {
    std::uint32_t windowUnitId = 0;
    std::uint64_t generation = 0;
    std::span<const UnitDefinition> units;
};

struct ItemRecord {
    TreeItem parent = 0;
    std::int64_t value = 0;
    std::string text;
};

struct TreeRecord {
    std::uint64_t generation = 0;
    std::unordered_map<TreeItem, ItemRecord> items;
};

struct ProgressRecord {
    std::uint64_t generation = 0;
    std::int64_t maximum = 100;
    std::int64_t position = 0;
};

enum class OperationKind { AddItem, ShowProgress };

struct Operation {
    OperationKind kind;
    UnitRef unit;
    std::uint64_t generation;
    TreeItem item = 0;
    TreeItem parent = 0;
    std::string text;
    std::int64_t maximum = 0;
    std::int64_t position = 0;
};

// What threads share, under one lock.
struct Shared {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, OpenRecord> open;
    std::unordered_map<std::uint64_t, TreeRecord> trees;
    std::unordered_map<std::uint64_t, ProgressRecord> progress;
    std::deque<Operation> queue;
    bool drainScheduled = false;
    TreeItem nextItem = 1;
};

// Never destroyed: a loader thread may still call in while the process ends.
Shared& TheShared() {
    static Shared* shared = new Shared;
    return *shared;
}

// Operations taken from the shared queue and not yet applied. UI thread only.
std::deque<Operation> uiQueue;

GQuark CurrentItemQuark() {
    static const GQuark quark = g_quark_from_static_string("chenglan-current-item");
    return quark;
}

constexpr std::uint64_t KeyOf(UnitRef unit) {
    return (std::uint64_t{unit.windowId} << 32) | unit.unitId;
}

// The generation of the open window that has this unit; 0 when there is none. Lock held.
std::uint64_t OpenGeneration(const Shared& shared, UnitRef unit) {
    auto it = shared.open.find(unit.windowId);
    if (it == shared.open.end()) {
        return 0;
    }
    for (const UnitDefinition& definition : it->second.units) {
        if (definition.unitId == unit.unitId) {
            return it->second.generation;
        }
    }
    return 0;
}

// The items of a tree of the open window, or nullptr. Lock held.
const TreeRecord* OpenTree(const Shared& shared, UnitRef tree) {
    const std::uint64_t generation = OpenGeneration(shared, tree);
    auto it = shared.trees.find(KeyOf(tree));
    if (generation == 0 || it == shared.trees.end() || it->second.generation != generation) {
        return nullptr;
    }
    return &it->second;
}

const ItemRecord* FindItem(const Shared& shared, UnitRef tree, TreeItem item) {
    const TreeRecord* record = OpenTree(shared, tree);
    if (record == nullptr) {
        return nullptr;
    }
    auto it = record->items.find(item);
    return it == record->items.end() ? nullptr : &it->second;
}

gboolean DrainQueue(gpointer);

// Lock held.
void ScheduleDrain(Shared& shared) {
    if (!shared.drainScheduled) {
        shared.drainScheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, DrainQueue, nullptr, nullptr);
    }
}

void ApplyAddItem(const Operation& operation) {
    WindowState* window = FindWindow(operation.unit.windowId);
    if (window == nullptr || window->generation != operation.generation) {
        return;  // the window was closed since: its widgets are gone
    }
    auto tree = window->trees.find(operation.unit.unitId);
    if (tree == window->trees.end()) {
        return;
    }
    GtkTreeIter* parent = nullptr;
    if (operation.parent != 0) {
        auto row = tree->second.rows.find(operation.parent);
        if (row == tree->second.rows.end()) {
            return;
        }
        parent = &row->second;
    }
    const std::string text = ValidUtf8(operation.text);
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(tree->second.store.Get(), &row, parent, -1, TreeColumnText, text.c_str(),
                                      TreeColumnItem, static_cast<guint>(operation.item), -1);
    tree->second.rows.emplace(operation.item, row);
}

void ApplyShowProgress(const Operation& operation) {
    WindowState* window = FindWindow(operation.unit.windowId);
    if (window == nullptr || window->generation != operation.generation) {
        return;
    }
    GtkWidget* widget = FindWidget(operation.unit);
    if (widget == nullptr || !GTK_IS_PROGRESS_BAR(widget)) {
        return;
    }
    double fraction = 0.0;
    if (operation.maximum > 0) {
        fraction = static_cast<double>(operation.position) / static_cast<double>(operation.maximum);
    }
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction));
}

gboolean DrainQueue(gpointer) {
    const gint64 deadline = g_get_monotonic_time() + SliceMicroseconds;
    int sinceClockRead = 0;
    for (;;) {
        if (uiQueue.empty()) {
            Shared& shared = TheShared();
            std::lock_guard lock(shared.mutex);
            uiQueue.swap(shared.queue);
            if (uiQueue.empty()) {
                shared.drainScheduled = false;
                return G_SOURCE_REMOVE;
            }
        }
        const Operation& operation = uiQueue.front();
        if (operation.kind == OperationKind::AddItem) {
            ApplyAddItem(operation);
        } else {
            ApplyShowProgress(operation);
        }
        uiQueue.pop_front();
        if (++sinceClockRead == OperationsBetweenClockReads) {
            sinceClockRead = 0;
            if (g_get_monotonic_time() >= deadline) {
                return G_SOURCE_CONTINUE;
            }
        }
    }
}

}  // namespace

void PublishOpened(const WindowState& state) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    shared.open[state.ref.windowId] = {state.ref.windowUnitId, state.generation, state.layout.units};
}

void PublishClosed(std::uint32_t windowId) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    shared.open.erase(windowId);
    std::erase_if(shared.trees, [windowId](const auto& entry) { return (entry.first >> 32) == windowId; });
    std::erase_if(shared.progress, [windowId](const auto& entry) { return (entry.first >> 32) == windowId; });
}

void PrepareTree(WindowState& state, std::uint32_t unitId, GtkTreeView* view) {
    TreeUi& tree = state.trees[unitId];
    tree.view = view;
    tree.store.Reset(gtk_tree_store_new(TreeColumnCount, G_TYPE_STRING, G_TYPE_UINT));
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(tree.store.Get()));
    if (gtk_tree_view_get_n_columns(view) == 0) {
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        GtkTreeViewColumn* column =
            gtk_tree_view_column_new_with_attributes("", renderer, "text", TreeColumnText, nullptr);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_append_column(view, column);
        // Every row has the same height, so fifty thousand rows need no measuring.
        gtk_tree_view_set_fixed_height_mode(view, TRUE);
    }
    gtk_tree_view_set_headers_visible(view, FALSE);
    gtk_tree_view_set_activate_on_single_click(view, TRUE);
    gtk_tree_view_set_enable_search(view, FALSE);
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
    auto row = ui->second.rows.find(item);
    if (row == ui->second.rows.end()) {
        return;
    }
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(ui->second.store.Get()), &row->second);
    gtk_tree_view_expand_to_path(ui->second.view, path);
    gtk_tree_view_set_cursor(ui->second.view, path, nullptr, FALSE);
    g_object_set_qdata(G_OBJECT(ui->second.view), CurrentItemQuark(), GUINT_TO_POINTER(item));
    gtk_tree_path_free(path);
}

std::int64_t ReadProgress(UnitRef unit, NumberProperty property) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    ProgressRecord record;
    auto it = shared.progress.find(KeyOf(unit));
    if (it != shared.progress.end() && it->second.generation == OpenGeneration(shared, unit)) {
        record = it->second;
    }
    return property == NumberProperty::Maximum ? record.maximum : record.position;
}

void WriteProgress(UnitRef unit, NumberProperty property, std::int64_t value) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const std::uint64_t generation = OpenGeneration(shared, unit);
    if (generation == 0) {
        return;
    }
    ProgressRecord& record = shared.progress[KeyOf(unit)];
    if (record.generation != generation) {
        record = ProgressRecord{generation};
    }
    (property == NumberProperty::Maximum ? record.maximum : record.position) = value;
    shared.queue.push_back({OperationKind::ShowProgress, unit, generation, 0, 0, {}, record.maximum, record.position});
    ScheduleDrain(shared);
}

bool QueuedChangesPending() {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    return shared.drainScheduled || !shared.queue.empty();
}

}  // namespace toolkit_gtk

using namespace toolkit_gtk;

bool WindowExists(WindowRef window) {
    if (window.windowId == 0 || window.windowUnitId == 0) {
        return false;
    }
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    auto it = shared.open.find(window.windowId);
    return it != shared.open.end() && it->second.windowUnitId == window.windowUnitId;
}

TreeItem AddTreeItem(UnitRef tree, TreeItem parent, std::string_view text, std::int64_t value) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const std::uint64_t generation = OpenGeneration(shared, tree);
    if (generation == 0) {
        return 0;
    }
    TreeRecord& record = shared.trees[KeyOf(tree)];
    if (record.generation != generation) {
        record = TreeRecord{generation, {}};
    }
    if (parent != 0 && !record.items.contains(parent)) {
        return 0;
    }
    const TreeItem item = shared.nextItem++;
    if (shared.nextItem == 0) {
        shared.nextItem = 1;  // 0 names no item
    }
    record.items.emplace(item, ItemRecord{parent, value, std::string(text)});
    shared.queue.push_back({OperationKind::AddItem, tree, generation, item, parent, std::string(text), 0, 0});
    ScheduleDrain(shared);
    return item;
}

TreeItem GetParentItem(UnitRef tree, TreeItem item) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const ItemRecord* record = FindItem(shared, tree, item);
    return record != nullptr ? record->parent : 0;
}

std::int64_t GetItemValue(UnitRef tree, TreeItem item) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const ItemRecord* record = FindItem(shared, tree, item);
    return record != nullptr ? record->value : 0;
}

std::string GetItemText(UnitRef tree, TreeItem item) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const ItemRecord* record = FindItem(shared, tree, item);
    return record != nullptr ? record->text : std::string();
}
