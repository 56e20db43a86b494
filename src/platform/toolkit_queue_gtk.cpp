// Trees and progress bars, which the playlist loader thread writes while the UI thread runs.
//
// What threads share lies under one lock: the open windows, the items of trees (so an item's
// parent, value and text can be read from any thread), the values of progress bars, and the queue
// of operations that the UI thread applies (toolkit_queue_apply_gtk.cpp). Each thread gathers its
// changes in a hand-over of its own (toolkit_queue_handover_gtk.cpp) and takes the lock once per
// batch; reading an item or a progress value hands over the reader's own changes first.
//
// The batches are plain records with their texts packed into one buffer. A batch handed over to an
// empty queue is swapped in whole, and the queue's storage comes back for the next one, so neither
// side regrows a buffer under the lock, and the UI thread frees nothing per item that another
// thread allocated. (Freeing another thread's allocations one by one contends for that thread's
// malloc arena, which showed as stalls of several milliseconds while a load runs.) Item records and
// their texts lie in pages and blocks, not one allocation per item.
//
// This piece stands on the window table alone: the windows piece on top publishes each window that
// opens or closes here, and the tree rows it fills are the window state's.

#include <utility>

#include "platform/internal/toolkit_queue_gtk.h"
#include "platform/internal/toolkit_queue_shared_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk::queue {

Shared& TheShared() {
    static Shared* shared = new Shared;
    return *shared;
}

std::atomic<std::uint64_t> openWindowsVersion = 1;

namespace {

std::atomic<TreeItem> nextItem = 1;

}  // namespace

TreeItem NewItem() {
    TreeItem item = nextItem.fetch_add(1, std::memory_order_relaxed);
    while (item == 0) {  // 0 names no item
        item = nextItem.fetch_add(1, std::memory_order_relaxed);
    }
    return item;
}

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

const TreeRecord* OpenTree(const Shared& shared, UnitRef tree) {
    const std::uint64_t generation = OpenGeneration(shared.open, tree);
    auto it = shared.trees.find(KeyOf(tree));
    if (generation == 0 || it == shared.trees.end() || it->second.generation != generation) {
        return nullptr;
    }
    return &it->second;
}

void ScheduleDrain(Shared& shared) {
    if (!shared.drainScheduled) {
        shared.drainScheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, DrainQueue, nullptr, nullptr);
    }
}

namespace {

const ItemRecord* FindItem(const Shared& shared, UnitRef tree, TreeItem item) {
    const TreeRecord* record = OpenTree(shared, tree);
    return record != nullptr ? record->Find(item) : nullptr;
}

// What `read` makes of the item's record (nullptr for an unknown item), once the calling thread's
// own changes are handed over.
template <typename Read>
auto ReadItem(UnitRef tree, TreeItem item, Read read) {
    ThisThread().Publish();
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    return read(FindItem(shared, tree, item));
}

}  // namespace

}  // namespace toolkit_gtk::queue

namespace toolkit_gtk {

using namespace queue;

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
    const std::uint64_t generation = handOver.UnitGeneration(unit);
    if (generation != 0) {
        handOver.WriteProgress(unit, generation, property, value);
    }
}

}  // namespace toolkit_gtk

using namespace toolkit_gtk;
using namespace toolkit_gtk::queue;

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
    const std::uint64_t generation = handOver.UnitGeneration(tree);
    if (generation == 0 || (parent != 0 && !handOver.KnowsParent(tree, generation, parent))) {
        return 0;
    }
    const TreeItem item = NewItem();
    handOver.AddItem(tree, generation, item, parent, text, value);
    return item;
}

TreeItem GetParentItem(UnitRef tree, TreeItem item) {
    return ReadItem(tree, item, [](const ItemRecord* record) { return record != nullptr ? record->parent : 0; });
}

std::int64_t GetItemValue(UnitRef tree, TreeItem item) {
    return ReadItem(tree, item, [](const ItemRecord* record) { return record != nullptr ? record->value : 0; });
}

std::string GetItemText(UnitRef tree, TreeItem item) {
    return ReadItem(tree, item, [](const ItemRecord* record) {
        return record != nullptr ? std::string(record->text, record->length) : std::string();
    });
}
