// The UI thread's side of the queue: the operations that threads handed over, applied in order in
// slices of a few milliseconds from an idle callback, so that drawing and input go on between slices
// however long the load is. A progress bar written many times in one slice is drawn once, at the
// last of its values: a loader moves its entry bar once per entry, far more often than frames come.

#include <vector>

#include "platform/internal/toolkit_queue_batch_gtk.h"
#include "platform/internal/toolkit_tree_model_gtk.h"
#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk {
namespace {

// Work per idle dispatch: short enough to keep a 60 Hz frame, with room for the frame's drawing.
constexpr gint64 SliceMicroseconds = 6000;
// The clock is read after this many operations: often enough that one operation meeting fresh
// memory cannot carry a slice far past its end, seldom enough to cost nothing against the work.
constexpr int OperationsPerClockRead = 16;

// The batch taken from the shared queue, being applied. UI thread only.
Batch uiBatch;

// The window and tree that the last operation went to, and the last parent and whether the view
// shows it expanded: a load sends thousands of items in a row to one parent of one tree. Valid for
// one slice only, since nothing that a slice does closes a window or expands a row.
struct Target {
    std::uint32_t windowId = 0;
    std::uint64_t generation = 0;
    std::uint32_t treeId = 0;
    TreeUi* tree = nullptr;
    TreeItem parent = 0;
    RowNotice notice = RowNotice::Row;
};

TreeUi* TreeOf(Target& target, const Operation& operation) {
    if (target.tree != nullptr && target.windowId == operation.unit.windowId &&
        target.generation == operation.generation && target.treeId == operation.unit.unitId) {
        return target.tree;
    }
    WindowState* window = FindWindow(operation.unit.windowId);
    if (window == nullptr || window->generation != operation.generation) {
        return nullptr;  // the window was closed since: its widgets are gone
    }
    auto tree = window->trees.find(operation.unit.unitId);
    if (tree == window->trees.end()) {
        return nullptr;
    }
    target = {operation.unit.windowId, operation.generation, operation.unit.unitId, &tree->second};
    return target.tree;
}

// How the view is to hear of a row under the parent: the rows of a parent it shows collapsed (most
// of a playlist's entries, under their closed categories) it need not hear of one by one.
RowNotice NoticeUnder(Target& target, TreeUi& tree, TreeItem parent) {
    if (parent == 0) {
        return RowNotice::Row;
    }
    if (parent != target.parent) {
        target.parent = parent;
        target.notice = RowNotice::Row;
        GtkTreeIter row;
        if (FindItemRow(tree.model.Get(), parent, &row)) {
            GtkTreePath* path = gtk_tree_model_get_path(tree.model.Get(), &row);
            target.notice = gtk_tree_view_row_expanded(tree.view, path) ? RowNotice::Row : RowNotice::ExpanderOnly;
            gtk_tree_path_free(path);
        }
    }
    return target.notice;
}

void ApplyAddItem(Target& target, const Operation& operation, const std::string& texts) {
    TreeUi* tree = TreeOf(target, operation);
    if (tree == nullptr) {
        return;
    }
    const RowNotice notice = NoticeUnder(target, *tree, operation.parent);
    const std::string_view given(texts.data() + operation.textOffset, operation.textLength);
    if (g_utf8_validate_len(given.data(), given.size(), nullptr)) {
        AppendItemRow(tree->model.Get(), operation.parent, operation.item, given.data(), notice);
    } else {
        AppendItemRow(tree->model.Get(), operation.parent, operation.item, ValidUtf8(given).c_str(), notice);
    }
}

void ShowProgress(const Operation& operation) {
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

// The last value each progress bar was given in the current slice, shown when the slice ends.
class LatestProgress {
public:
    void Note(const Operation& operation) {
        for (Operation& latest : m_latest) {
            if (latest.unit.windowId == operation.unit.windowId && latest.unit.unitId == operation.unit.unitId &&
                latest.generation == operation.generation) {
                latest = operation;
                return;
            }
        }
        m_latest.push_back(operation);
    }

    void ShowAll() {
        for (const Operation& latest : m_latest) {
            ShowProgress(latest);
        }
        m_latest.clear();
    }

private:
    std::vector<Operation> m_latest;
};

}  // namespace

gboolean DrainQueue(gpointer) {
    const gint64 deadline = g_get_monotonic_time() + SliceMicroseconds;
    Target target;
    LatestProgress progress;
    for (int applied = 1;; ++applied) {
        if (uiBatch.Done()) {
            const Taken taken = TakeQueued(uiBatch);
            if (taken != Taken::Batch) {
                progress.ShowAll();
                return taken == Taken::Busy ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            }
        }
        const Operation& operation = uiBatch.operations[uiBatch.next++];
        if (operation.kind == OperationKind::AddItem) {
            ApplyAddItem(target, operation, uiBatch.texts);
        } else {
            progress.Note(operation);
        }
        if (applied % OperationsPerClockRead == 0 && g_get_monotonic_time() >= deadline) {
            progress.ShowAll();
            return G_SOURCE_CONTINUE;
        }
    }
}

}  // namespace toolkit_gtk
