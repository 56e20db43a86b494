#pragma once
// Private to the queue piece: the operations that threads hand over (toolkit_queue_gtk.cpp) and the
// UI thread applies (toolkit_queue_apply_gtk.cpp), in batches of plain records with their texts
// packed into one buffer, the storage of each batch kept for the next.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit.h"

namespace toolkit_gtk {

enum class OperationKind { AddItem, WriteProgress };

struct Operation {
    OperationKind kind;
    UnitRef unit;
    std::uint64_t generation;  // of the unit's window when the operation was made
    TreeItem item = 0;
    TreeItem parent = 0;
    std::size_t textOffset = 0;  // in the batch's text buffer, which holds a zero byte after each text
    std::size_t textLength = 0;
    NumberProperty property = NumberProperty::Position;  // the progress value written
    std::int64_t value = 0;                              // the item's value, or the value written
    std::int64_t maximum = 0;   // the bar's values once the write is handed over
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
    // Appends the operations of another batch that are not yet applied, with their texts.
    void Append(const Batch& other) {
        const std::size_t shift = texts.size();
        texts += other.texts;
        operations.reserve(operations.size() + other.operations.size() - other.next);
        for (std::size_t i = other.next; i < other.operations.size(); ++i) {
            operations.push_back(other.operations[i]);
            operations.back().textOffset += shift;
        }
    }
};

enum class Taken { Batch, Busy, Nothing };

// UI thread: swaps the queued operations into `batch`, whose storage the queue keeps for the next
// ones. Busy when another thread holds the lock just then (look again later); Nothing when nothing
// is queued, which also ends the scheduled drain.
Taken TakeQueued(Batch& batch);

// The idle callback that applies queued operations in slices; scheduled once per run of changes.
gboolean DrainQueue(gpointer);

}  // namespace toolkit_gtk
