#pragma once
// Layouts of the tests' own windows, their handlers' counters and helpers that read what GTK shows.

#include <gtk/gtk.h>

#include <array>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"

namespace test_layouts {

inline constexpr std::uint32_t TestWindowId = 0x7E000001;
inline constexpr std::uint32_t OtherWindowId = 0x7E000002;
inline constexpr WindowRef TestWindowRef{TestWindowId, 0x06000001};
inline constexpr WindowRef OtherWindowRef{OtherWindowId, 0x06000101};

inline constexpr UnitRef OkButton{TestWindowId, 0x16000002};
inline constexpr UnitRef NameEdit{TestWindowId, 0x16000003};
inline constexpr UnitRef SecretEdit{TestWindowId, 0x16000004};
inline constexpr UnitRef ReadOnlyEdit{TestWindowId, 0x16000005};
inline constexpr UnitRef NoteLabel{TestWindowId, 0x16000006};
inline constexpr UnitRef PressLabel{TestWindowId, 0x16000007};
inline constexpr UnitRef Group{TestWindowId, 0x16000008};
inline constexpr UnitRef Tree{TestWindowId, 0x16000009};
inline constexpr UnitRef Bar{TestWindowId, 0x1600000A};
inline constexpr UnitRef Shape{TestWindowId, 0x1600000B};
inline constexpr UnitRef InnerLabel{TestWindowId, 0x1600000C};
inline constexpr UnitRef HiddenButton{TestWindowId, 0x1600000D};
inline constexpr UnitRef Browser{TestWindowId, 0x1600000E};
inline constexpr UnitRef LinkLabel{TestWindowId, 0x16000013};
inline constexpr UnitRef Menu{TestWindowId, 0x2600000F};
inline constexpr UnitRef FirstItem{TestWindowId, 0x26000010};
inline constexpr UnitRef SubMenuItem{TestWindowId, 0x26000011};
inline constexpr UnitRef NestedItem{TestWindowId, 0x26000012};
inline constexpr UnitRef CloseButton{OtherWindowId, 0x16000102};

// What the handlers saw; reset by each test's fixture.
struct Counters {
    int created = 0;
    int clicked = 0;
    int pages = 0;
    int items = 0;
    int pressed = 0;
    int firstChosen = 0;
    int nestedChosen = 0;
    int otherCreated = 0;
    int links = 0;
    TreeItem itemAtEvent = 0;
    bool unloadInClick = false;
};

inline Counters counters;

inline void OnCreated() { ++counters.created; }
inline void OnClicked() {
    ++counters.clicked;
    if (counters.unloadInClick) {
        UnloadWindow(TestWindowRef);
        // The handler runs on to its end after its window is gone.
        WriteProperty(NoteLabel, TextProperty::Caption, "gone");
    }
}
inline void OnPage() { ++counters.pages; }
inline void OnItem() {
    ++counters.items;
    counters.itemAtEvent = static_cast<TreeItem>(ReadProperty(Tree, NumberProperty::CurrentItem));
}
inline void OnPressed() { ++counters.pressed; }
inline void OnFirstChosen() { ++counters.firstChosen; }
inline void OnNestedChosen() { ++counters.nestedChosen; }
inline void OnLink() { ++counters.links; }
inline void OnOtherCreated() { ++counters.otherCreated; }
inline void OnCloseClicked() { UnloadWindow(OtherWindowRef); }

inline std::string BlankPage() { return "about:blank"; }

inline constexpr std::array testUnits{
    UnitDefinition{"TestWindow", TestWindowRef.windowUnitId},
    UnitDefinition{"OkButton", OkButton.unitId},
    UnitDefinition{"NameEdit", NameEdit.unitId},
    UnitDefinition{"SecretEdit", SecretEdit.unitId},
    UnitDefinition{"ReadOnlyEdit", ReadOnlyEdit.unitId},
    UnitDefinition{"NoteLabel", NoteLabel.unitId},
    UnitDefinition{"PressLabel", PressLabel.unitId},
    UnitDefinition{"Group", Group.unitId},
    UnitDefinition{"Tree", Tree.unitId},
    UnitDefinition{"Bar", Bar.unitId},
    UnitDefinition{"Shape", Shape.unitId},
    UnitDefinition{"InnerLabel", InnerLabel.unitId},
    UnitDefinition{"HiddenButton", HiddenButton.unitId},
    UnitDefinition{"Browser", Browser.unitId, BlankPage},
    UnitDefinition{"LinkLabel", LinkLabel.unitId},
    UnitDefinition{"Menu", Menu.unitId},
    UnitDefinition{"FirstItem", FirstItem.unitId},
    UnitDefinition{"SubMenuItem", SubMenuItem.unitId},
    UnitDefinition{"NestedItem", NestedItem.unitId},
};

inline constexpr std::array testEvents{
    EventBinding{TestWindowRef.windowUnitId, UnitEvent::Created, OnCreated},
    EventBinding{OkButton.unitId, UnitEvent::Clicked, OnClicked},
    EventBinding{Browser.unitId, UnitEvent::PageEvent, OnPage},
    EventBinding{Tree.unitId, UnitEvent::ItemEvent, OnItem},
    EventBinding{PressLabel.unitId, UnitEvent::LeftButtonPressed, OnPressed},
    EventBinding{FirstItem.unitId, UnitEvent::Chosen, OnFirstChosen},
    EventBinding{NestedItem.unitId, UnitEvent::Chosen, OnNestedChosen},
    EventBinding{LinkLabel.unitId, UnitEvent::LinkEvent, OnLink},
};

inline const WindowLayout TestWindow{TestWindowId, "/chenglan/tests/TestWindow.ui", testUnits, testEvents};

inline constexpr std::array otherUnits{
    UnitDefinition{"OtherWindow", OtherWindowRef.windowUnitId},
    UnitDefinition{"CloseButton", CloseButton.unitId},
};

inline constexpr std::array otherEvents{
    EventBinding{OtherWindowRef.windowUnitId, UnitEvent::Created, OnOtherCreated},
    EventBinding{CloseButton.unitId, UnitEvent::Clicked, OnCloseClicked},
};

inline const WindowLayout OtherWindow{OtherWindowId, "/chenglan/tests/OtherWindow.ui", otherUnits, otherEvents};

// Where a unit sits in its parent container and how large GTK made it.
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

inline GtkWidget* PlacedOf(GtkWidget* widget) {
    for (; widget != nullptr; widget = gtk_widget_get_parent(widget)) {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (parent != nullptr && (GTK_IS_FIXED(parent) || GTK_IS_LAYOUT(parent))) {
            return widget;
        }
    }
    return nullptr;
}

inline Geometry GeometryOf(UnitRef unit) {
    GtkWidget* placed = PlacedOf(toolkit_testing::UnitWidget(unit));
    if (placed == nullptr) {
        return {-1, -1, -1, -1};
    }
    Geometry geometry;
    gtk_widget_translate_coordinates(placed, gtk_widget_get_parent(placed), 0, 0, &geometry.left, &geometry.top);
    GtkAllocation allocation;
    gtk_widget_get_allocation(placed, &allocation);
    geometry.width = allocation.width;
    geometry.height = allocation.height;
    return geometry;
}

// The name of the nearest ancestor that is a unit (the toolkit names unit widgets after units).
inline std::string ParentUnitName(UnitRef unit, const std::vector<std::string>& unitNames) {
    GtkWidget* placed = PlacedOf(toolkit_testing::UnitWidget(unit));
    for (GtkWidget* widget = placed != nullptr ? gtk_widget_get_parent(placed) : nullptr; widget != nullptr;
         widget = gtk_widget_get_parent(widget)) {
        const std::string name = gtk_widget_get_name(widget);
        for (const std::string& unitName : unitNames) {
            if (name == unitName) {
                return name;
            }
        }
    }
    return {};
}

// Waits until the window is shown and laid out.
inline bool WaitUntilShown(UnitRef unit) {
    return toolkit_testing::RunUntil([unit] {
        GtkWidget* widget = toolkit_testing::UnitWidget(unit);
        return widget != nullptr && gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1;
    });
}

// Unloads the tests' windows and lets the toolkit release them.
inline void CloseAll() {
    UnloadWindow(TestWindowRef);
    UnloadWindow(OtherWindowRef);
    ProcessEvents();
    counters = {};
}

}  // namespace test_layouts
