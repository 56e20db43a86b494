// Trees and progress bars, which the playlist loader thread writes while the UI thread runs.
//
// Calls from any thread record what they change at once (so an item is usable as a parent, and
// its value and text can be read, the moment AddTreeItem returns) and queue the widget work. The
// UI thread applies the queue in order, in slices of a few milliseconds from an idle callback, so
// that drawing and input go on between slices however long the load is.
//
// The queue is a batch of plain records with their texts packed into one buffer, handed between the
// threads whole, its storage kept for the next batch: the UI thread frees nothing per item that the
// loader allocated. (Freeing another thread's allocations one by one contends for that thread's
// malloc arena, which showed as stalls of several milliseconds while a load runs.)
//
// This piece stands on the window table alone: the windows piece on top publishes each window that
// opens or closes here, and the tree views' rows that it fills are the window state's.

#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/internal/toolkit_queue_gtk.h"
#include "platform/internal/toolkit_tree_model_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {
namespace {

// Work per idle dispatch: short enough to keep a 60 Hz frame, with room for the frame's drawing.
// The clock is read after every operation (a few tens of nanoseconds against microseconds of tree
// work), since one insertion that meets fresh memory can take far longer than the others.
constexpr gint64 SliceMicroseconds = 6000;

struct OpenRecord {
    std::uint32_t windowUnitId = 0;
    std::uint64_t generation = 0;
    std::span<const Unit> units;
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
    std::size_t textOffset = 0;  // in the batch's text buffer
    std::size_t textLength = 0;
    std::int64_t maximum = 0;
    std::int64_t position = 0;
};

// Operations in order, with the item texts they name.
struct Batch {
    std::vector<Operation> operations;
    std::string texts;
    std::size_t next = 0;  // the first operation not yet applied (UI thread)

    bool Done() const { return next == operations.size(); }
    // Empties the batch, keeping its storage.
    void Clear() {
        operations.clear();
        texts.clear();
        next = 0;
    }
};

// What threads share, under one lock.
struct Shared {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, OpenRecord> open;
    std::unordered_map<std::uint64_t, TreeRecord> trees;
    std::unordered_map<std::uint64_t, ProgressRecord> progress;
    Batch queue;
    bool drainScheduled = false;
    TreeItem nextItem = 1;
};

// Never destroyed: a loader thread may still call in while the process ends.
Shared& TheShared() {
    static Shared* shared = new Shared;
    return *shared;
}

// The batch taken from the shared queue, being applied. UI thread only.
Batch uiBatch;

constexpr std::uint64_t KeyOf(UnitRef unit) {
    return (std::uint64_t{unit.windowId} << 32) | unit.unitId;
}

// The generation of the open window that has this unit; 0 when there is none. Lock held.
std::uint64_t OpenGeneration(const Shared& shared, UnitRef unit) {
    auto it = shared.open.find(unit.windowId);
    if (it == shared.open.end()) {
        return 0;
    }
    for (const Unit& definition : it->second.units) {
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

void ApplyAddItem(const Operation& operation, const std::string& texts) {
    WindowState* window = FindWindow(operation.unit.windowId);
    if (window == nullptr || window->generation != operation.generation) {
        return;  // the window was closed since: its widgets are gone
    }
    auto tree = window->trees.find(operation.unit.unitId);
    if (tree == window->trees.end()) {
        return;
    }
    const std::string_view given(texts.data() + operation.textOffset, operation.textLength);
    if (g_utf8_validate_len(given.data(), given.size(), nullptr)) {
        AppendItemRow(tree->second.model.Get(), operation.parent, operation.item, given.data());
    } else {
        AppendItemRow(tree->second.model.Get(), operation.parent, operation.item, ValidUtf8(given).c_str());
    }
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
    for (;;) {
        if (uiBatch.Done()) {
            Shared& shared = TheShared();
            // A loader adding items in a tight loop holds the lock most of the time, and a waiting
            // UI thread could be kept out for the loader's whole run: take the lock only when it
            // is free, and look again at the next dispatch.
            std::unique_lock lock(shared.mutex, std::try_to_lock);
            if (!lock.owns_lock()) {
                return G_SOURCE_CONTINUE;
            }
            uiBatch.Clear();
            std::swap(uiBatch, shared.queue);
            if (uiBatch.Done()) {
                shared.drainScheduled = false;
                return G_SOURCE_REMOVE;
            }
        }
        const Operation& operation = uiBatch.operations[uiBatch.next++];
        if (operation.kind == OperationKind::AddItem) {
            ApplyAddItem(operation, uiBatch.texts);
        } else {
            ApplyShowProgress(operation);
        }
        if (g_get_monotonic_time() >= deadline) {
            return G_SOURCE_CONTINUE;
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
    shared.queue.operations.push_back(
        {OperationKind::ShowProgress, unit, generation, 0, 0, 0, 0, record.maximum, record.position});
    ScheduleDrain(shared);
}

bool QueuedChangesPending() {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    return shared.drainScheduled || !shared.queue.Done();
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
    shared.queue.operations.push_back(
        {OperationKind::AddItem, tree, generation, item, parent, shared.queue.texts.size(), text.size(), 0, 0});
    shared.queue.texts.append(text);
    shared.queue.texts.push_back('\0');  // so that the UI thread can hand the text to GTK in place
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
