// A thread's hand-over of its tree items and progress values: gathered in a batch of its own and
// handed over under the shared lock once per batch. Meanwhile the thread knows its own items, so an
// item is usable as a parent the moment AddTreeItem returns, and its own copy of the open windows,
// taken again only when a window has opened or closed since: a loader asks at every entry.

#include <algorithm>
#include <utility>

#include "platform/internal/toolkit_queue_shared_gtk.h"
#include "platform/internal/toolkit_windows_gtk.h"

namespace toolkit_gtk::queue {
namespace {

// A batch of another thread is handed over at this many operations (two categories of a playlist)
// or once its oldest operation is this old, whichever comes first; the age is looked at every so
// many operations.
constexpr std::size_t HandOverOperations = 2048;
constexpr gint64 HandOverMicroseconds = 4000;
constexpr std::size_t OperationsPerAgeCheck = 64;

}  // namespace

void HandOver::Refresh() {
    if (openWindowsVersion.load(std::memory_order_acquire) == m_version) {
        return;
    }
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    m_open = shared.open;
    m_version = openWindowsVersion.load(std::memory_order_relaxed);
    m_parents.clear();
    m_units = {};
}

std::uint64_t HandOver::UnitGeneration(UnitRef unit) {
    // The last few units asked about are remembered: a loader writes to the same three, entry after
    // entry.
    for (const UnitGenerationEntry& known : m_units) {
        if (known.key == KeyOf(unit) && known.generation != 0) {
            return known.generation;
        }
    }
    const std::uint64_t generation = OpenGeneration(m_open, unit);
    m_units[m_nextUnit] = {KeyOf(unit), generation};
    m_nextUnit = (m_nextUnit + 1) % m_units.size();
    return generation;
}

bool HandOver::KnowsParent(UnitRef tree, std::uint64_t generation, TreeItem parent) {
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
        found = record != nullptr && record->generation == generation && record->Find(parent) != nullptr;
    }
    if (found) {
        m_parents.emplace(parent, key);
    }
    return found;
}

void HandOver::AddItem(UnitRef tree, std::uint64_t generation, TreeItem item, TreeItem parent, std::string_view text,
                       std::int64_t value) {
    Operation& operation = Push({OperationKind::AddItem, tree, generation});
    operation.item = item;
    operation.parent = parent;
    operation.textOffset = m_batch.texts.size();
    operation.textLength = text.size();
    m_batch.texts.append(text);
    m_batch.texts.push_back('\0');  // so that the UI thread can hand the text to GTK in place
    m_items.push_back({tree, generation, item, parent, value, operation.textOffset, text.size()});
    AfterChange();
}

void HandOver::WriteProgress(UnitRef bar, std::uint64_t generation, NumberProperty property, std::int64_t value) {
    Operation& operation = Push({OperationKind::WriteProgress, bar, generation});
    operation.property = property;
    operation.value = value;
    AfterChange();
}

void HandOver::Publish() {
    if (m_batch.operations.empty()) {
        return;
    }
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    RecordItems(shared);
    RecordProgress(shared);
    // Into an empty queue the batch goes whole, and the queue's storage comes back for the next.
    if (shared.queue.operations.empty()) {
        std::swap(shared.queue, m_batch);
    } else {
        shared.queue.Append(m_batch);
    }
    m_batch.Clear();
    m_items.clear();
    ScheduleDrain(shared);
}

Operation& HandOver::Push(Operation operation) {
    if (m_batch.operations.empty()) {
        m_batch.operations.reserve(HandOverOperations);
        m_batch.texts.reserve(HandOverOperations * 64);
        m_oldest = g_get_monotonic_time();
    }
    m_batch.operations.push_back(operation);
    return m_batch.operations.back();
}

void HandOver::AfterChange() {
    const std::size_t gathered = m_batch.operations.size();
    if (OnUiThread() || gathered >= HandOverOperations ||
        (gathered % OperationsPerAgeCheck == 0 && g_get_monotonic_time() - m_oldest >= HandOverMicroseconds)) {
        Publish();
    }
}

// The records of the items added, for the windows still open as they were. Lock held.
void HandOver::RecordItems(Shared& shared) {
    TreeRecord* record = nullptr;
    std::uint64_t recordKey = 0;
    for (const PendingItem& pending : m_items) {
        const std::uint64_t key = KeyOf(pending.tree);
        if (record == nullptr || key != recordKey || record->generation != pending.generation) {
            record = nullptr;
            if (OpenGeneration(shared.open, pending.tree) != pending.generation) {
                continue;  // closed since: its items go with it
            }
            record = &shared.trees[key];
            recordKey = key;
            if (record->generation != pending.generation) {
                *record = TreeRecord{};
                record->generation = pending.generation;
            }
        }
        const std::string_view text = std::string_view(m_batch.texts).substr(pending.textOffset, pending.textLength);
        record->items.At(pending.item) = {record->texts.Add(text), text.size(), pending.parent, pending.value};
    }
}

// Each progress value written, in order; the operation gets the bar's values to show. Lock held.
void HandOver::RecordProgress(Shared& shared) {
    ProgressRecord* record = nullptr;
    std::uint64_t recordKey = 0;
    for (Operation& operation : m_batch.operations) {
        if (operation.kind != OperationKind::WriteProgress) {
            continue;
        }
        const std::uint64_t key = KeyOf(operation.unit);
        if (record == nullptr || key != recordKey || record->generation != operation.generation) {
            record = nullptr;
            if (OpenGeneration(shared.open, operation.unit) != operation.generation) {
                continue;  // closed since
            }
            record = &shared.progress[key];
            recordKey = key;
            if (record->generation != operation.generation) {
                *record = ProgressRecord{operation.generation};
            }
        }
        (operation.property == NumberProperty::Maximum ? record->maximum : record->position) = operation.value;
        operation.maximum = record->maximum;
        operation.position = record->position;
    }
}

HandOver& ThisThread() {
    thread_local HandOver handOver;
    return handOver;
}

}  // namespace toolkit_gtk::queue
