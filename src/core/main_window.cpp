/*
 * Builds the main window's built-in layout from two fixed tables: the units it names, in their
 * stored order, and the events bound to handlers. StatsView and PlayerView carry a third value,
 * StatsPage and HomePage. The Created event starts the playlist loader thread, an item event of
 * CatalogueTree plays the selected entry, and the two buttons play the typed address or show the
 * menu page.
 */
#include "core/main_window.h"

#include <array>

#include "core/addresses.h"
#include "core/context_menu.h"
#include "core/playback.h"
#include "core/playlist_loader.h"

namespace {

// The units in their stored order; the menu items follow the window's controls.
constexpr std::array mainUnits{
    UnitDefinition{"MainWindow", MainWindowRef.windowUnitId},
    UnitDefinition{"StatsView", StatsView.unitId, StatsPage},
    UnitDefinition{"AnnouncementLabel", AnnouncementLabel.unitId},
    UnitDefinition{"NowPlayingLabel", NowPlayingLabel.unitId},
    UnitDefinition{"NowPlayingBackground", NowPlayingBackground.unitId},
    UnitDefinition{"SampleLinksButton", SampleLinksButton.unitId},
    UnitDefinition{"MenuPageButton", MenuPageButton.unitId},
    UnitDefinition{"PlayButton", PlayButton.unitId},
    UnitDefinition{"AddressHintLabel", AddressHintLabel.unitId},
    UnitDefinition{"AddressEdit", AddressEdit.unitId},
    UnitDefinition{"AddressLabel", AddressLabel.unitId},
    UnitDefinition{"PlaylistGroup", PlaylistGroup.unitId},
    UnitDefinition{"EntryProgressBar", EntryProgressBar.unitId},
    UnitDefinition{"CategoryProgressBar", CategoryProgressBar.unitId},
    UnitDefinition{"CatalogueTree", CatalogueTree.unitId},
    UnitDefinition{"PlayerView", PlayerView.unitId, HomePage},
    UnitDefinition{"ContextMenu", ContextMenu.unitId},
    UnitDefinition{"CheckUpdatesItem", CheckUpdatesItem.unitId},
    UnitDefinition{"ChangeSkinMenu", ChangeSkinMenu.unitId},
    UnitDefinition{"ClassicBlueItem", ClassicBlueItem.unitId},
    UnitDefinition{"CoolBlackItem", CoolBlackItem.unitId},
    UnitDefinition{"UsageNotesItem", UsageNotesItem.unitId},
};

// Handlers take no arguments, so each reads what it needs from the units itself;
// PlaySelectedEntry, for one, reads CatalogueTree's current item.
constexpr std::array mainEvents{
    EventBinding{MainWindowRef.windowUnitId, UnitEvent::Created, OnMainWindowCreated},
    EventBinding{CatalogueTree.unitId, UnitEvent::ItemEvent, PlaySelectedEntry},
    EventBinding{MenuPageButton.unitId, UnitEvent::Clicked, ShowMenuPage},
    EventBinding{PlayButton.unitId, UnitEvent::Clicked, PlayTypedAddress},
    EventBinding{PlayerView.unitId, UnitEvent::PageEvent, OnPlayerPageLoaded},
};

}  // namespace

// Both arrays take their sizes from their initializers, so adding a unit or binding needs no count
// written anywhere.
const WindowLayout MainWindow{
    .windowId = MainWindowId,
    .resourcePath = "/chenglan/ui/MainWindow.ui",
    .units = mainUnits,
    .events = mainEvents,
};
