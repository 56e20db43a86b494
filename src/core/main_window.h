/*
 * Fixed identifiers for the main window and its units: each UnitRef pairs MainWindowId with the
 * unit's own number, and the layout tables and handlers reach units only through these.
 */
#pragma once
// The main window: the player view, the catalogue tree with its two progress bars, and the
// program's own right-click menu.

#include <cstdint>

#include "platform/toolkit.h"

// The built-in layout of the main window.
extern const WindowLayout MainWindow;

// Every UnitRef below names this constant, so changing it here changes all of them.
inline constexpr std::uint32_t MainWindowId = 0x52011B60;
// The second number is the window's own unit, which the layout lists first and binds the Created
// event to through windowUnitId.
inline constexpr WindowRef MainWindowRef{MainWindowId, 0x06011B5F};

inline constexpr UnitRef StatsView{MainWindowId, 0x16011C00};
inline constexpr UnitRef AnnouncementLabel{MainWindowId, 0x16011BF7};
inline constexpr UnitRef NowPlayingLabel{MainWindowId, 0x16011BBA};
inline constexpr UnitRef NowPlayingBackground{MainWindowId, 0x16011B85};
inline constexpr UnitRef SampleLinksButton{MainWindowId, 0x16011B7B};
inline constexpr UnitRef MenuPageButton{MainWindowId, 0x16011B7A};
inline constexpr UnitRef PlayButton{MainWindowId, 0x16011B79};
inline constexpr UnitRef AddressHintLabel{MainWindowId, 0x16011B78};
inline constexpr UnitRef AddressEdit{MainWindowId, 0x16011B77};
inline constexpr UnitRef AddressLabel{MainWindowId, 0x16011B76};
inline constexpr UnitRef PlaylistGroup{MainWindowId, 0x16011B72};
inline constexpr UnitRef EntryProgressBar{MainWindowId, 0x16011B73};
inline constexpr UnitRef CategoryProgressBar{MainWindowId, 0x16011B74};
inline constexpr UnitRef CatalogueTree{MainWindowId, 0x16011B75};
inline constexpr UnitRef PlayerView{MainWindowId, 0x16011B6C};

// The context menu and its items come after the controls, as in the layout's stored order.
inline constexpr UnitRef ContextMenu{MainWindowId, 0x26011B66};
inline constexpr UnitRef CheckUpdatesItem{MainWindowId, 0x26011B67};
inline constexpr UnitRef ChangeSkinMenu{MainWindowId, 0x26011B68};
inline constexpr UnitRef ClassicBlueItem{MainWindowId, 0x26011B69};
inline constexpr UnitRef CoolBlackItem{MainWindowId, 0x26011B6A};
inline constexpr UnitRef UsageNotesItem{MainWindowId, 0x26011B6B};
