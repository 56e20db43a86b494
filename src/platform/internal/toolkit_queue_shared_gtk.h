#pragma once
// Private to the queue piece: what its files share under one lock (the open windows, tree items,
// progress values, the queue) and each thread's hand-over of its changes. toolkit_queue_gtk.cpp holds
// the shared state and the calls of any thread, toolkit_queue_handover_gtk.cpp a thread's hand-over.
// The tests' library reads it too, to wait until the queue is empty.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/internal/toolkit_item_storage.h"
#include "platform/internal/toolkit_queue_batch_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk::queue {

struct OpenRecord {
    std::uint32_t windowUnitId = 0;
    std::uint64_t generation = 0;
    std::span<const Unit> units;
};

// An item as AddTreeItem was given it; no text for a number that names no item of the tree.
struct ItemRecord {
    const char* text = nullptr;
    std::size_t length = 0;
    TreeItem parent = 0;
    std::int64_t value = 0;
};

struct TreeRecord {
    std::uint64_t generation = 0;
    ItemPages<ItemRecord> items;
    TextBlocks texts;

    const ItemRecord* Find(TreeItem item) const {
        const ItemRecord* record = items.Find(item);
        return record != nullptr && record->text != nullptr ? record : nullptr;
    }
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

// The one shared state; never destroyed, since a loader thread may still call in while the
// process ends.
Shared& TheShared();

// Changes whenever a window opens or closes (under the lock), so a thread knows when its copy of
// the open windows is out of date.
extern std::atomic<std::uint64_t> openWindowsVersion;

// A new item number; never 0, which names no item. Any thread, no lock.
TreeItem NewItem();

constexpr std::uint64_t KeyOf(UnitRef unit) {
    return (std::uint64_t{unit.windowId} << 32) | unit.unitId;
}

// The generation of the open window that has this unit; 0 when there is none.
std::uint64_t OpenGeneration(const OpenTable& open, UnitRef unit);
// The items of a tree of the open window, or nullptr. Lock held.
const TreeRecord* OpenTree(const Shared& shared, UnitRef tree);
// Schedules the UI thread's drain unless it is scheduled already. Lock held.
void ScheduleDrain(Shared& shared);

// An item added and not yet handed over; its text lies in the batch's texts.
struct PendingItem {
    UnitRef tree;
    std::uint64_t generation;
    TreeItem item;
    TreeItem parent;
    std::int64_t value;
    std::size_t textOffset;
    std::size_t textLength;
};

// One thread's changes not yet handed over, and its copy of the open windows. The UI thread hands
// over after each change; another thread once it has gathered a couple of thousand operations or
// held the oldest for a few milliseconds, and when it reads or ends.
class HandOver {
public:
    HandOver() = default;
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
    // A thread that ends hands over what it still holds.
    ~HandOver() { Publish(); }

    // Takes a new copy of the open windows when one has opened or closed since the last.
    void Refresh();
    // The open windows as of the last copy.
    const OpenTable& Open() const { return m_open; }
    // The generation of the open window that has this unit, as of the last copy; 0 when none.
    std::uint64_t UnitGeneration(UnitRef unit);
    // Whether the parent is an item of the tree, of this generation of its window.
    bool KnowsParent(UnitRef tree, std::uint64_t generation, TreeItem parent);

    void AddItem(UnitRef tree, std::uint64_t generation, TreeItem item, TreeItem parent, std::string_view text,
                 std::int64_t value);
    void WriteProgress(UnitRef bar, std::uint64_t generation, NumberProperty property, std::int64_t value);
    // Hands over everything gathered, under the lock once.
    void Publish();

private:
    struct UnitGenerationEntry {
        std::uint64_t key = 0;
        std::uint64_t generation = 0;
    };

    Operation& Push(Operation operation);
    void AfterChange();
    void RecordItems(Shared& shared);
    void RecordProgress(Shared& shared);

    std::uint64_t m_version = 0;
    OpenTable m_open;
    std::array<UnitGenerationEntry, 4> m_units{};
    std::size_t m_nextUnit = 0;
    Batch m_batch;
    std::vector<PendingItem> m_items;
    // Items known to be in a tree (by its key) of a window that was open as of m_version.
    std::unordered_map<TreeItem, std::uint64_t> m_parents;
    gint64 m_oldest = 0;
};

// The calling thread's hand-over, made at its first call.
HandOver& ThisThread();

}  // namespace toolkit_gtk::queue
