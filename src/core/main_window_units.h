#pragma once
// The units of the main window: the player view, the catalogue tree with its two progress bars, the
// address box and the program's own right-click menu. Each unit is declared here once; the window's
// layout file names its objects after them.

#include <array>
#include <cstdint>

#include "platform/toolkit.h"

inline constexpr std::uint32_t MainWindowId = 0x52011B60;

inline constexpr Unit MainWindowUnit{{MainWindowId, 0x06011B5F}, "MainWindow"};
inline constexpr Unit StatsView{{MainWindowId, 0x16011C00}, "StatsView"};
inline constexpr Unit AnnouncementLabel{{MainWindowId, 0x16011BF7}, "AnnouncementLabel"};
inline constexpr Unit NowPlayingLabel{{MainWindowId, 0x16011BBA}, "NowPlayingLabel"};
inline constexpr Unit NowPlayingBackground{{MainWindowId, 0x16011B85}, "NowPlayingBackground"};
inline constexpr Unit SampleLinksButton{{MainWindowId, 0x16011B7B}, "SampleLinksButton"};
inline constexpr Unit MenuPageButton{{MainWindowId, 0x16011B7A}, "MenuPageButton"};
inline constexpr Unit PlayButton{{MainWindowId, 0x16011B79}, "PlayButton"};
inline constexpr Unit AddressHintLabel{{MainWindowId, 0x16011B78}, "AddressHintLabel"};
inline constexpr Unit AddressEdit{{MainWindowId, 0x16011B77}, "AddressEdit"};
inline constexpr Unit AddressLabel{{MainWindowId, 0x16011B76}, "AddressLabel"};
inline constexpr Unit PlaylistGroup{{MainWindowId, 0x16011B72}, "PlaylistGroup"};
inline constexpr Unit EntryProgressBar{{MainWindowId, 0x16011B73}, "EntryProgressBar"};
inline constexpr Unit CategoryProgressBar{{MainWindowId, 0x16011B74}, "CategoryProgressBar"};
inline constexpr Unit CatalogueTree{{MainWindowId, 0x16011B75}, "CatalogueTree"};
inline constexpr Unit PlayerView{{MainWindowId, 0x16011B6C}, "PlayerView"};

inline constexpr Unit ContextMenu{{MainWindowId, 0x26011B66}, "ContextMenu"};
inline constexpr Unit CheckUpdatesItem{{MainWindowId, 0x26011B67}, "CheckUpdatesItem"};
inline constexpr Unit ChangeSkinMenu{{MainWindowId, 0x26011B68}, "ChangeSkinMenu"};
inline constexpr Unit ClassicBlueItem{{MainWindowId, 0x26011B69}, "ClassicBlueItem"};
inline constexpr Unit CoolBlackItem{{MainWindowId, 0x26011B6A}, "CoolBlackItem"};
inline constexpr Unit UsageNotesItem{{MainWindowId, 0x26011B6B}, "UsageNotesItem"};

inline constexpr WindowRef MainWindow = WindowOf(MainWindowUnit);

// Every unit in its stored order, the window first; the menu items follow the window's controls.
inline constexpr std::array MainWindowUnits{
    MainWindowUnit,   StatsView,         AnnouncementLabel, NowPlayingLabel,  NowPlayingBackground,
    SampleLinksButton, MenuPageButton,   PlayButton,        AddressHintLabel, AddressEdit,
    AddressLabel,     PlaylistGroup,     EntryProgressBar,  CategoryProgressBar, CatalogueTree,
    PlayerView,       ContextMenu,       CheckUpdatesItem,  ChangeSkinMenu,   ClassicBlueItem,
    CoolBlackItem,    UsageNotesItem,
};
