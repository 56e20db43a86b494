#pragma once
// MainWindow for the loader's tests: opened with its browser views pointed at a closed loopback
// port, and what its catalogue tree shows read back as plain data.

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/window_layouts.h"
#include "core/main_window_units.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/host_variables.h"

namespace playlist_window {

// One item as the tree shows it, with its value and the items shown under it.
struct ShownItem {
    std::string text;
    std::int64_t value = 0;
    std::vector<ShownItem> children;

    bool operator==(const ShownItem&) const = default;
};

inline void PrintTo(const ShownItem& item, std::ostream* out) {
    *out << "\"" << item.text << "\"=" << item.value;
    if (!item.children.empty()) {
        *out << " {";
        for (const ShownItem& child : item.children) {
            *out << " ";
            PrintTo(child, out);
        }
        *out << " }";
    }
}

inline std::vector<ShownItem> ShownTree(TreeItem parent = 0) {
    std::vector<ShownItem> items;
    const int count = toolkit_testing::ShownChildCount(CatalogueTree, parent);
    for (int i = 0; i < count; ++i) {
        const TreeItem item = toolkit_testing::ShownChild(CatalogueTree, parent, i);
        items.push_back({toolkit_testing::ShownItemText(CatalogueTree, item), GetItemValue(CatalogueTree, item),
                         ShownTree(item)});
    }
    return items;
}

// Opens MainWindow, whose created event starts the loader, and returns at once. Its browser views
// get a closed port on 127.0.0.1 so that no test reaches an outside host.
inline void StartMainWindow() {
    host_variables::PointAllAt(host_variables::ClosedPort);
    RegisterBuiltInWindowLayouts();
    LoadWindow(MainWindow, WindowMode::Ordinary);
}

// Opens MainWindow and waits until its tree is shown.
inline bool OpenMainWindow() {
    StartMainWindow();
    return toolkit_testing::RunUntil([] { return toolkit_testing::IsUnitVisible(CatalogueTree); });
}

inline void CloseMainWindow() {
    UnloadWindow(MainWindow);
    toolkit_testing::RunUntil([] { return !WindowExists(MainWindow); });
}

struct BarValues {
    std::int64_t maximum;
    std::int64_t position;

    bool operator==(const BarValues&) const = default;
};

inline void PrintTo(const BarValues& bar, std::ostream* out) {
    *out << bar.position << " of " << bar.maximum;
}

inline BarValues ReadBar(UnitRef bar) {
    return {ReadProperty(bar, NumberProperty::Maximum), ReadProperty(bar, NumberProperty::Position)};
}

}  // namespace playlist_window
