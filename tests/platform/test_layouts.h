/*
 * Declares four test windows as unit tables, event bindings and stored addresses, each tied to a
 * resource path. The handlers only count into the shared counters or unload windows, and tests
 * read the counts to see which events fired. A fixture calls RegisterTestLayouts before loading
 * any of these windows by reference, and calls CloseAll when it ends. CloseAll unloads the
 * windows, runs pending events and then clears the counters, so no count carries over into the
 * next test.
 */
#pragma once
// Layouts of the tests' own windows and their handlers' counters.

#include <array>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/window_probe.h"

namespace test_layouts {

inline constexpr std::uint32_t TestWindowId = 0x7E000001;
inline constexpr std::uint32_t OtherWindowId = 0x7E000002;
inline constexpr std::uint32_t BareWindowId = 0x7E000003;
inline constexpr std::uint32_t ViewWindowId = 0x7E000004;
// The first field of each unit's key is the id of the window it belongs to: the window's own unit
// and its controls share it. WindowOf derives the window reference from that unit.
inline constexpr Unit TestWindowUnit{{TestWindowId, 0x06000001}, "TestWindow"};
inline constexpr Unit OtherWindowUnit{{OtherWindowId, 0x06000101}, "OtherWindow"};
inline constexpr Unit BareWindowUnit{{BareWindowId, 0x06000201}, "BareWindow"};
inline constexpr Unit ViewWindowUnit{{ViewWindowId, 0x06000301}, "ViewWindow"};
inline constexpr WindowRef TestWindowRef = WindowOf(TestWindowUnit);
inline constexpr WindowRef OtherWindowRef = WindowOf(OtherWindowUnit);
inline constexpr WindowRef BareWindowRef = WindowOf(BareWindowUnit);
inline constexpr WindowRef ViewWindowRef = WindowOf(ViewWindowUnit);

// Every control here carries the id of the window whose unit list it appears in, e.g. CloseButton
// carries OtherWindowId and sits in otherUnits.
inline constexpr Unit OkButton{{TestWindowId, 0x16000002}, "OkButton"};
inline constexpr Unit NameEdit{{TestWindowId, 0x16000003}, "NameEdit"};
inline constexpr Unit SecretEdit{{TestWindowId, 0x16000004}, "SecretEdit"};
inline constexpr Unit ReadOnlyEdit{{TestWindowId, 0x16000005}, "ReadOnlyEdit"};
inline constexpr Unit NoteLabel{{TestWindowId, 0x16000006}, "NoteLabel"};
inline constexpr Unit PressLabel{{TestWindowId, 0x16000007}, "PressLabel"};
inline constexpr Unit Group{{TestWindowId, 0x16000008}, "Group"};
inline constexpr Unit Tree{{TestWindowId, 0x16000009}, "Tree"};
inline constexpr Unit Bar{{TestWindowId, 0x1600000A}, "Bar"};
inline constexpr Unit Shape{{TestWindowId, 0x1600000B}, "Shape"};
inline constexpr Unit InnerLabel{{TestWindowId, 0x1600000C}, "InnerLabel"};
inline constexpr Unit HiddenButton{{TestWindowId, 0x1600000D}, "HiddenButton"};
inline constexpr Unit Browser{{TestWindowId, 0x1600000E}, "Browser"};
inline constexpr Unit LinkLabel{{TestWindowId, 0x16000013}, "LinkLabel"};
inline constexpr Unit Menu{{TestWindowId, 0x2600000F}, "Menu"};
inline constexpr Unit FirstItem{{TestWindowId, 0x26000010}, "FirstItem"};
inline constexpr Unit SubMenuItem{{TestWindowId, 0x26000011}, "SubMenuItem"};
inline constexpr Unit NestedItem{{TestWindowId, 0x26000012}, "NestedItem"};
inline constexpr Unit CloseButton{{OtherWindowId, 0x16000102}, "CloseButton"};
inline constexpr Unit BareShape{{BareWindowId, 0x16000202}, "BareShape"};
inline constexpr Unit PageView{{ViewWindowId, 0x16000302}, "PageView"};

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
    int viewPages = 0;
    TreeItem itemAtEvent = 0;
    bool unloadInClick = false;
};

// One inline object shared by every file that includes this header; the handlers write it during
// event processing, and tests read it after RunUntil or ProcessEvents.
inline Counters counters;

inline void OnCreated() { ++counters.created; }
// With unloadInClick set, the click unloads its own window and then still writes to a label of
// that window, so a test can check that the rest of the handler runs without its window.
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
    // Records the tree's current item as it reads inside the event, so a test can check it was set
    // before the handler ran.
    counters.itemAtEvent = static_cast<TreeItem>(ReadProperty(Tree, NumberProperty::CurrentItem));
}
inline void OnPressed() { ++counters.pressed; }
inline void OnFirstChosen() { ++counters.firstChosen; }
inline void OnNestedChosen() { ++counters.nestedChosen; }
inline void OnLink() { ++counters.links; }
inline void OnViewPage() { ++counters.viewPages; }
inline void OnOtherCreated() { ++counters.otherCreated; }
// Unloads the handler's own window from inside the click on one of its controls.
inline void OnCloseClicked() { UnloadWindow(OtherWindowRef); }

// Used as the stored address of both browser units. ToolkitBrowserTest waits for its page event
// (pages >= 1) before loading pages of its own.
inline std::string BlankPage() { return "about:blank"; }

// The window's unit comes first, then its controls and menu items.
inline constexpr std::array testUnits{
    TestWindowUnit, OkButton, NameEdit,  SecretEdit,   ReadOnlyEdit, NoteLabel, PressLabel,
    Group,          Tree,     Bar,       Shape,        InnerLabel,   HiddenButton, Browser,
    LinkLabel,      Menu,     FirstItem, SubMenuItem,  NestedItem,
};

inline constexpr std::array testAddresses{StoredAddress{Browser.unitId, BlankPage}};

// Created is bound to the window's unit id, the rest to control ids. The other controls raise no
// counted event.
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

// Resource path, units, events, then stored addresses.
inline const WindowLayout TestWindow{"/chenglan/tests/TestWindow.ui", testUnits, testEvents, testAddresses};

inline constexpr std::array otherUnits{OtherWindowUnit, CloseButton};

inline constexpr std::array otherEvents{
    EventBinding{OtherWindowRef.windowUnitId, UnitEvent::Created, OnOtherCreated},
    EventBinding{CloseButton.unitId, UnitEvent::Clicked, OnCloseClicked},
};

inline const WindowLayout OtherWindow{"/chenglan/tests/OtherWindow.ui", otherUnits, otherEvents};

// A window without border or title bar, shaped like a toast.
inline constexpr std::array bareUnits{BareWindowUnit, BareShape};
// Has no events and no stored addresses.
inline const WindowLayout BareWindow{"/chenglan/tests/BareWindow.ui", bareUnits};

// A window around one browser view, large enough to be looked at on the screen.
inline constexpr std::array viewUnits{ViewWindowUnit, PageView};
// Counted apart from pages, so that BrowserViewOnScreenTest can wait for its own view's first
// page.
inline constexpr std::array viewEvents{EventBinding{PageView.unitId, UnitEvent::PageEvent, OnViewPage}};
inline constexpr std::array viewAddresses{StoredAddress{PageView.unitId, BlankPage}};
inline const WindowLayout ViewWindow{"/chenglan/tests/ViewWindow.ui", viewUnits, viewEvents, viewAddresses};

// Makes the test windows loadable by reference.
inline void RegisterTestLayouts() {
    // Must run before LoadWindow is given any of these references.
    RegisterWindowLayout(TestWindow);
    RegisterWindowLayout(OtherWindow);
    RegisterWindowLayout(BareWindow);
    RegisterWindowLayout(ViewWindow);
}

// Unloads the tests' windows and lets the toolkit release them.
inline void CloseAll() {
    UnloadWindow(TestWindowRef);
    UnloadWindow(OtherWindowRef);
    UnloadWindow(BareWindowRef);
    UnloadWindow(ViewWindowRef);
    // The counters are cleared only after pending events have run, so no handler that runs during
    // the unload adds to the next test's counts.
    ProcessEvents();
    counters = {};
}

}  // namespace test_layouts
