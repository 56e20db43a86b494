// Trees and progress bars, which the playlist loader thread writes while the UI thread runs.
//
// What threads share lies under one lock: the open windows, the items of trees (so an item's
// parent, value and text can be read from any thread), the values of progress bars, and the queue
// of operations that the UI thread applies (toolkit_queue_apply_gtk.cpp).
//
// Each thread gathers its changes in a hand-over of its own and takes the lock once per batch: the
// UI thread hands over after each change, other threads once they have gathered a few thousand
// operations or held the oldest for a few milliseconds, and whenever they read an item or a
// progress value or end. Meanwhile the adding thread knows its own items, so an item is usable as
// a parent the moment AddTreeItem returns. Which windows are open, each thread keeps a copy of,
// taken again only when a window has opened or closed since: a loader asks at every entry.
//
// The batches are plain records with their texts packed into one buffer. A batch handed over to an
// empty queue is swapped in whole, and the queue's storage comes back for the next one, so neither
// side regrows a buffer under the lock, and the UI thread frees nothing per item that another
// thread allocated. (Freeing another thread's allocations one by one contends for that thread's
// malloc arena, which showed as stalls of several milliseconds while a load runs.)
//
// This piece stands on the window table alone: the windows piece on top publishes each window that
// opens or closes here, and the tree rows it fills are the window state's.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/internal/toolkit_queue_batch_gtk.h"
#include "platform/internal/toolkit_queue_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {
namespace {

// A batch of another thread is handed over at this many operations (two categories of a playlist)
// or once its oldest operation is this old, whichever comes first.
constexpr std::size_t HandOverOperations = 2048;
constexpr gint64 HandOverMicroseconds = 4000;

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

using OpenTable = std::unordered_map<std::uint32_t, OpenRecord>;

// What threads share, under one lock.
struct Shared {
    std::mutex mutex;
    OpenTable open;
    std::unordered_map<std::uint64_t, TreeRecord> trees;
    std::unordered_map<std::uint64_t, ProgressRecord> progress;
    Batch queue;
    bool drainScheduled = false;
};

// Never destroyed: a loader thread may still call in while the process ends.
Shared& TheShared() {
    static Shared* shared = new Shared;
    return *shared;
}

// Changes whenever a window opens or closes (under the lock), so a thread knows when its copy of
// the open windows is out of date.
std::atomic<std::uint64_t> openWindowsVersion = 1;
std::atomic<TreeItem> nextItem = 1;

TreeItem NewItem() {
    TreeItem item = nextItem.fetch_add(1, std::memory_order_relaxed);
    while (item == 0) {  // 0 names no item
        item = nextItem.fetch_add(1, std::memory_order_relaxed);
    }
    return item;
}

constexpr std::uint64_t KeyOf(UnitRef unit) {
    return (std::uint64_t{unit.windowId} << 32) | unit.unitId;
}

// The generation of the open window that has this unit; 0 when there is none.
std::uint64_t OpenGeneration(const OpenTable& open, UnitRef unit) {
    auto it = open.find(unit.windowId);
    if (it == open.end()) {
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
    const std::uint64_t generation = OpenGeneration(shared.open, tree);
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

// Lock held.
void ScheduleDrain(Shared& shared) {
    if (!shared.drainScheduled) {
        shared.drainScheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, DrainQueue, nullptr, nullptr);
    }
}

// An item added and not yet handed over, with the record it gets then.
struct PendingItem {
    UnitRef tree;
    std::uint64_t generation;
    TreeItem item;
    ItemRecord record;
};

// One thread's changes not yet handed over, and its copy of the open windows.
class HandOver {
public:
    HandOver() = default;
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
    // A thread that ends hands over what it still holds.
    ~HandOver() { Publish(); }

    // Takes a new copy of the open windows when one has opened or closed since the last.
    void Refresh() {
        if (openWindowsVersion.load(std::memory_order_acquire) == m_version) {
            return;
        }
        Shared& shared = TheShared();
        std::lock_guard lock(shared.mutex);
        m_open = shared.open;
        m_version = openWindowsVersion.load(std::memory_order_relaxed);
        m_parents.clear();
    }

    const OpenTable& Open() const { return m_open; }

    // Whether the parent is an item of the tree, of this generation of its window.
    bool KnowsParent(UnitRef tree, std::uint64_t generation, TreeItem parent) {
        const std::uint64_t key = KeyOf(tree);
        if (auto known = m_parents.find(parent); known != m_parents.end()) {
            return known->second == key;
        }
        // Items are numbered in the order this thread added them: the pending ones are sorted.
        auto pending = std::lower_bound(m_items.begin(), m_items.end(), parent,
                                        [](const PendingItem& p, TreeItem item) { return p.item < item; });
        bool found = pending != m_items.end() && pending->item == parent && KeyOf(pending->tree) == key &&
                     pending->generation == generation;
        if (!found) {
            Publish();
            Shared& shared = TheShared();
            std::lock_guard lock(shared.mutex);
            const TreeRecord* record = OpenTree(shared, tree);
            found = record != nullptr && record->generation == generation && record->items.contains(parent);
        }
        if (found) {
            m_parents.emplace(parent, key);
        }
        return found;
    }

    void AddItem(UnitRef tree, std::uint64_t generation, TreeItem item, TreeItem parent, std::string_view text,
                 std::int64_t value) {
        Operation& operation = Push({OperationKind::AddItem, tree, generation});
        operation.item = item;
        operation.parent = parent;
        operation.textOffset = m_batch.texts.size();
        operation.textLength = text.size();
        m_batch.texts.append(text);
        m_batch.texts.push_back('\0');  // so that the UI thread can hand the text to GTK in place
        m_items.push_back({tree, generation, item, {parent, value, std::string(text)}});
        AfterChange();
    }

    void WriteProgress(UnitRef bar, std::uint64_t generation, NumberProperty property, std::int64_t value) {
        Operation& operation = Push({OperationKind::WriteProgress, bar, generation});
        operation.property = property;
        operation.value = value;
        AfterChange();
    }

    // Hands over everything gathered, under the lock once.
    void Publish() {
        if (m_batch.operations.empty()) {
            return;
        }
        Shared& shared = TheShared();
        std::lock_guard lock(shared.mutex);
        RecordItems(shared);
        RecordProgress(shared);
        if (shared.queue.operations.empty()) {
            std::swap(shared.queue, m_batch);
        } else {
            shared.queue.Append(m_batch);
        }
        m_batch.Clear();
        m_items.clear();
        ScheduleDrain(shared);
    }

private:
    Operation& Push(Operation operation) {
        if (m_batch.operations.empty()) {
            m_batch.operations.reserve(HandOverOperations);
            m_batch.texts.reserve(HandOverOperations * 64);
            m_oldest = g_get_monotonic_time();
        }
        m_batch.operations.push_back(operation);
        return m_batch.operations.back();
    }

    void AfterChange() {
        if (OnUiThread() || m_batch.operations.size() >= HandOverOperations ||
            (m_batch.operations.size() % 64 == 0 && g_get_monotonic_time() - m_oldest >= HandOverMicroseconds)) {
            Publish();
        }
    }

    // The records of the items added, for the windows still open as they were. Lock held.
    void RecordItems(Shared& shared) {
        TreeRecord* record = nullptr;
        std::uint64_t recordKey = 0;
        for (PendingItem& pending : m_items) {
            const std::uint64_t key = KeyOf(pending.tree);
            if (record == nullptr || key != recordKey || record->generation != pending.generation) {
                record = nullptr;
                if (OpenGeneration(shared.open, pending.tree) != pending.generation) {
                    continue;  // closed since: its items go with it
                }
                record = &shared.trees[key];
                recordKey = key;
                if (record->generation != pending.generation) {
                    *record = TreeRecord{pending.generation, {}};
                }
            }
            record->items.emplace(pending.item, std::move(pending.record));
        }
    }

    // Each progress value written, in order; the operation gets the bar's values to show. Lock held.
    void RecordProgress(Shared& shared) {
        for (Operation& operation : m_batch.operations) {
            if (operation.kind != OperationKind::WriteProgress ||
                OpenGeneration(shared.open, operation.unit) != operation.generation) {
                continue;
            }
            ProgressRecord& record = shared.progress[KeyOf(operation.unit)];
            if (record.generation != operation.generation) {
                record = ProgressRecord{operation.generation};
            }
            (operation.property == NumberProperty::Maximum ? record.maximum : record.position) = operation.value;
            operation.maximum = record.maximum;
            operation.position = record.position;
        }
    }

    std::uint64_t m_version = 0;
    OpenTable m_open;
    Batch m_batch;
    std::vector<PendingItem> m_items;
    // Items known to be in a tree (by its key) of a window that was open as of m_version.
    std::unordered_map<TreeItem, std::uint64_t> m_parents;
    gint64 m_oldest = 0;
};

HandOver& ThisThread() {
    thread_local HandOver handOver;
    return handOver;
}

}  // namespace

Taken TakeQueued(Batch& batch) {
    Shared& shared = TheShared();
    // A loader handing over batch after batch holds the lock now and then: take it only when it is
    // free, and look again at the next dispatch rather than wait.
    std::unique_lock lock(shared.mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return Taken::Busy;
    }
    batch.Clear();
    std::swap(batch, shared.queue);
    if (batch.Done()) {
        shared.drainScheduled = false;
        return Taken::Nothing;
    }
    return Taken::Batch;
}

void PublishOpened(const WindowState& state) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    shared.open[state.ref.windowId] = {state.ref.windowUnitId, state.generation, state.layout.units};
    openWindowsVersion.fetch_add(1, std::memory_order_release);
}

void PublishClosed(std::uint32_t windowId) {
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    shared.open.erase(windowId);
    openWindowsVersion.fetch_add(1, std::memory_order_release);
    std::erase_if(shared.trees, [windowId](const auto& entry) { return (entry.first >> 32) == windowId; });
    std::erase_if(shared.progress, [windowId](const auto& entry) { return (entry.first >> 32) == windowId; });
}

std::int64_t ReadProgress(UnitRef unit, NumberProperty property) {
    ThisThread().Publish();  // the thread's own writes read back at once
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    ProgressRecord record;
    auto it = shared.progress.find(KeyOf(unit));
    if (it != shared.progress.end() && it->second.generation == OpenGeneration(shared.open, unit)) {
        record = it->second;
    }
    return property == NumberProperty::Maximum ? record.maximum : record.position;
}

void WriteProgress(UnitRef unit, NumberProperty property, std::int64_t value) {
    HandOver& handOver = ThisThread();
    handOver.Refresh();
    const std::uint64_t generation = OpenGeneration(handOver.Open(), unit);
    if (generation != 0) {
        handOver.WriteProgress(unit, generation, property, value);
    }
}

bool QueuedChangesPending() {
    ThisThread().Publish();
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
    HandOver& handOver = ThisThread();
    handOver.Refresh();
    auto it = handOver.Open().find(window.windowId);
    return it != handOver.Open().end() && it->second.windowUnitId == window.windowUnitId;
}

TreeItem AddTreeItem(UnitRef tree, TreeItem parent, std::string_view text, std::int64_t value) {
    HandOver& handOver = ThisThread();
    handOver.Refresh();
    const std::uint64_t generation = OpenGeneration(handOver.Open(), tree);
    if (generation == 0 || (parent != 0 && !handOver.KnowsParent(tree, generation, parent))) {
        return 0;
    }
    const TreeItem item = NewItem();
    handOver.AddItem(tree, generation, item, parent, text, value);
    return item;
}

TreeItem GetParentItem(UnitRef tree, TreeItem item) {
    ThisThread().Publish();
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const ItemRecord* record = FindItem(shared, tree, item);
    return record != nullptr ? record->parent : 0;
}

std::int64_t GetItemValue(UnitRef tree, TreeItem item) {
    ThisThread().Publish();
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const ItemRecord* record = FindItem(shared, tree, item);
    return record != nullptr ? record->value : 0;
}

std::string GetItemText(UnitRef tree, TreeItem item) {
    ThisThread().Publish();
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    const ItemRecord* record = FindItem(shared, tree, item);
    return record != nullptr ? record->text : std::string();
}
