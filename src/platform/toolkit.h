#pragma once
// The window toolkit: windows built from the built-in layouts, their units, events and the message loop.
// Every call comes from the UI thread, except AddTreeItem and the progress-bar writes of WriteProperty,
// which any thread may make; the toolkit applies those on the UI thread in the order they were made.
// A thread other than the UI thread hands its changes over in batches: other threads, and the
// screen, get them once it has made a couple of thousand, or held the oldest for a few milliseconds,
// or reads a tree item or a progress value, or ends. The thread itself reads its own at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A native window handle, as a browser hook needs it; 0 names no window.
using NativeHandle = std::uintptr_t;

// One item of a tree; 0 names no item (a top-level item's parent).
using TreeItem = std::uint32_t;

// A window named by its identifier and its window unit's identifier.
struct WindowRef {
    std::uint32_t windowId = 0;
    std::uint32_t windowUnitId = 0;
};

// Any unit (control, menu or menu item) named by its window's identifier and its own.
struct UnitRef {
    std::uint32_t windowId = 0;
    std::uint32_t unitId = 0;
};

// The one declaration of a unit of a built-in window: its identifiers and its name, which is the id
// of its object in the window's layout file. Usable wherever a UnitRef is.
struct Unit : UnitRef {
    std::string_view name;
};

// The window whose window unit this is.
constexpr WindowRef WindowOf(const Unit& windowUnit) {
    return {windowUnit.windowId, windowUnit.unitId};
}

enum class UnitEvent {
    Created,            // window, once its units exist
    Clicked,            // button
    PageEvent,          // browser view, after each completed page load
    ItemEvent,          // tree, when the user chooses an item
    LeftButtonPressed,  // transparent label
    Chosen,             // menu item
    LinkEvent,          // link label
};

using EventHandler = void (*)();

struct EventBinding {
    std::uint32_t unitId;
    UnitEvent event;
    EventHandler handler;
};

// The address a browser view opens when its window is created.
struct StoredAddress {
    std::uint32_t unitId;
    std::string (*address)();
};

// A caption that the program composes as its window is created, in place of the layout's own: a
// text that names one of the configurable hosts, say.
struct StoredCaption {
    std::uint32_t unitId;
    std::string (*caption)();
};

// A built-in window layout: the .ui resource with the geometry and texts, the declarations of its
// units (units[0] is the window unit), the handlers bound to their events, the stored addresses of
// its browser views and the captions composed for it.
struct WindowLayout {
    std::string_view resourcePath;
    std::span<const Unit> units;
    std::span<const EventBinding> events = {};
    std::span<const StoredAddress> storedAddresses = {};
    std::span<const StoredCaption> storedCaptions = {};
};

// The identifiers that name a layout's window; zeros for a layout without units.
constexpr WindowRef WindowOf(const WindowLayout& layout) {
    return layout.units.empty() ? WindowRef{} : WindowOf(layout.units.front());
}

enum class WindowMode { Ordinary, Dialog };

// Makes a layout known, so that its window can be loaded by reference; a layout registered again
// for the same window replaces the earlier one. The layout's tables must outlive its windows.
void RegisterWindowLayout(const WindowLayout& layout);

// Opens the first window of the program.
void LoadFirstWindow(WindowRef window);
// Opens a window from its registered layout; a dialog is modal and the call returns when it closes,
// an ordinary window returns at once. A window that is already open is brought to the front instead
// of opened again. A window without a registered layout is a fault of the build: the program stops
// with a message naming it.
void LoadWindow(WindowRef window, WindowMode mode);
// Destroys a window; does nothing when it is not open. A handler may unload its own window.
void UnloadWindow(WindowRef window);
// Dispatches events while any window is open; returns when none is left.
void RunMessageLoop();
// False when the window is not open or either identifier is zero. Safe from any thread, and cheap
// enough to ask before every change of a long load: it takes no lock until a window opens or closes.
bool WindowExists(WindowRef window);
// The native handle of a window or a browser view; 0 when it does not exist.
NativeHandle GetWindowHandle(UnitRef unit);
// Moves a unit relative to its parent; a value left out stays as it is. A window's width and height
// are its outer size as the layouts store it: a decorated window's client area is 6 pixels narrower
// and 28 lower (the frame and caption they were drawn with), an undecorated one's is the whole size.
void MoveUnit(UnitRef unit, std::optional<int> left, std::optional<int> top = {},
              std::optional<int> width = {}, std::optional<int> height = {});
// Pops up a menu of a window at the toolkit's default place (the pointer); choosing an item raises
// its Chosen event.
void PopupMenu(WindowRef window, UnitRef menu);
// Runs the handlers of pending events, then returns. It stops after about 50 ms even when more
// keeps coming (a long tree load), so a caller that pumps events in steps keeps its pace.
void ProcessEvents();
// Waits the given time while events go on being handled.
void Delay(int milliseconds);
// A modal message box without a caption.
void ShowMessageBox(std::string_view text, int flags);
// Window opacity, 0 (invisible) to 255; values outside are clamped. A handle that names no open
// window is ignored.
void SetTransparency(NativeHandle window, int alpha);

// Appends an item to a tree and returns it at once, usable as a parent straight away and its parent,
// value and text readable at once by the thread that added it (by other threads once it is handed
// over, see above). Any thread. Returns 0 and adds nothing when the tree's window is not open or the
// parent is not an item of that tree. A text that is not valid UTF-8 is shown with U+FFFD in place
// of the bad bytes; GetItemText gives back the bytes as given.
TreeItem AddTreeItem(UnitRef tree, TreeItem parent, std::string_view text, std::int64_t value);
// The parent of an item; 0 for a top-level item or an unknown one.
TreeItem GetParentItem(UnitRef tree, TreeItem item);
// The value given to AddTreeItem; 0 for an unknown item.
std::int64_t GetItemValue(UnitRef tree, TreeItem item);
// The text given to AddTreeItem; empty for an unknown item.
std::string GetItemText(UnitRef tree, TreeItem item);

enum class TextProperty {
    Content,   // edit box
    Caption,   // label, button, group box, window title
    Address,   // browser view; writing it loads the page
    FontFace,  // label
};

enum class NumberProperty {
    Top,          // window: its top edge on the screen
    Placement,    // window: 1 centres it on its screen (Top then reads the new top); 0 leaves it
    TextColour,   // label, 0x00BBGGRR
    BackColour,   // label, 0x00BBGGRR
    Bold,         // label, 0 or 1
    Shape,        // shape box: 0 square, 1 rectangle (the whole box), 2 ellipse, 3 circle,
                  // 4 rounded rectangle, 5 rounded square, 6 horizontal line, 7 vertical line
    FillColour,   // shape box, 0x00BBGGRR
    Maximum,      // progress bar; readable and writable from any thread
    Position,     // progress bar; readable and writable from any thread
    CurrentItem,  // tree: the item acted on at the item event
};

// Colours are 0x00BBGGRR; writing 0xFF000000 gives a unit back its default colour. A property that
// the unit's kind does not have reads as empty or 0 and is not written; so is one of a missing unit.
// A text written as a caption or content is shown as UTF-8, the system code page, without
// conversion: each byte that is no part of a UTF-8 character is shown as one U+FFFD (never
// dropped, never a toolkit warning), and the text reads back as it is shown.
std::string ReadProperty(UnitRef unit, TextProperty property);
void WriteProperty(UnitRef unit, TextProperty property, std::string_view value);
std::int64_t ReadProperty(UnitRef unit, NumberProperty property);
void WriteProperty(UnitRef unit, NumberProperty property, std::int64_t value);
