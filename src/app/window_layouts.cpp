/*
 * Builds the program's six window layouts as one table, each pairing a resource path with its unit
 * list and, where needed, its event bindings, stored addresses and stored captions. The binding,
 * address and caption arrays are tables of unit ids paired with functions from the subsystem that
 * owns each window. RegisterBuiltInWindowLayouts hands every table entry to the toolkit in table
 * order, and BuiltInWindowLayouts exposes the same table read-only.
 */
#include "app/window_layouts.h"

#include <array>

#include "accounts/help_dialogs.h"
#include "accounts/help_window_units.h"
#include "accounts/login.h"
#include "accounts/login_window_units.h"
#include "accounts/notices.h"
#include "accounts/register_window_units.h"
#include "accounts/registration.h"
#include "accounts/sample_links_window_units.h"
#include "accounts/toast_window_units.h"
#include "core/addresses.h"
#include "core/context_menu.h"
#include "core/main_window_units.h"
#include "core/playback.h"
#include "core/playlist_loader.h"
#include "skins/skin_switching.h"

namespace {

// Main window: playback and the catalogue (core).
constexpr std::array mainWindowEvents{
    EventBinding{MainWindowUnit.unitId, UnitEvent::Created, OnMainWindowCreated},
    EventBinding{CatalogueTree.unitId, UnitEvent::ItemEvent, PlaySelectedEntry},
    EventBinding{MenuPageButton.unitId, UnitEvent::Clicked, ShowMenuPage},
    EventBinding{PlayButton.unitId, UnitEvent::Clicked, PlayTypedAddress},
    EventBinding{PlayerView.unitId, UnitEvent::PageEvent, OnPlayerPageLoaded},
    // The announcement, the sample links and the context menu's other commands (accounts).
    EventBinding{AnnouncementLabel.unitId, UnitEvent::LeftButtonPressed, OnAnnouncementClicked},
    EventBinding{SampleLinksButton.unitId, UnitEvent::Clicked, OnSampleLinksClicked},
    EventBinding{CheckUpdatesItem.unitId, UnitEvent::Chosen, OnCheckUpdatesChosen},
    EventBinding{UsageNotesItem.unitId, UnitEvent::Chosen, OnHelpChosen},
    // The context menu's skin submenu (skins).
    EventBinding{ClassicBlueItem.unitId, UnitEvent::Chosen, OnSkinClassicBlueChosen},
    EventBinding{CoolBlackItem.unitId, UnitEvent::Chosen, OnSkinCoolBlackChosen},
};
// The caption is given as the function AuthorWebsiteLine, not as a fixed text, so the host it
// names is the host read from CHENGLAN_MAIN_HOST for this run.
constexpr std::array mainWindowCaptions{
    StoredCaption{NowPlayingLabel.unitId, AuthorWebsiteLine},
};
// StatsView and PlayerView take their pages from StatsPage and HomePage; HomePage gives a bare
// host without a scheme.
constexpr std::array mainWindowAddresses{
    StoredAddress{StatsView.unitId, StatsPage},
    StoredAddress{PlayerView.unitId, HomePage},
};

// Login window: its skin, the skin of every start (skins), and the account service (accounts).
constexpr std::array loginWindowEvents{
    EventBinding{LoginWindowUnit.unitId, UnitEvent::Created, OnLoginWindowCreated},
    EventBinding{AdvertView.unitId, UnitEvent::PageEvent, OnLoginPageLoaded},
    EventBinding{LoginButton.unitId, UnitEvent::Clicked, OnLoginClicked},
    EventBinding{RegisterButton.unitId, UnitEvent::Clicked, OnRegisterClicked},
};
// The advert view's page comes from AdvertPage, on the menu host.
constexpr std::array loginWindowAddresses{
    StoredAddress{AdvertView.unitId, AdvertPage},
};
// The registration window has handlers but no stored addresses or captions, so its entry below
// leaves those fields out.
constexpr std::array registerWindowEvents{
    EventBinding{RegisterWindowUnit.unitId, UnitEvent::Created, OnRegisterWindowCreated},
    EventBinding{BackButton.unitId, UnitEvent::Clicked, OnRegisterBackClicked},
    EventBinding{ConfirmButton.unitId, UnitEvent::Clicked, OnRegisterConfirmClicked},
};

// The main window's two dialogs (accounts); only the usage notes' website line has a handler, and a
// caption that names the website's host.
constexpr std::array helpWindowCaptions{
    StoredCaption{WebsiteLinkLabel.unitId, WebsiteLinkCaption},
};
constexpr std::array helpWindowEvents{
    EventBinding{WebsiteLinkLabel.unitId, UnitEvent::LinkEvent, OnWebsiteLinkClicked},
};

// Windows are registered in this order, login window first. A field left out of an entry takes its
// default member value, which is how a window goes without handlers, addresses or captions.
const std::array layouts{
    WindowLayout{
        .resourcePath = "/chenglan/ui/LoginWindow.ui",
        .units = LoginWindowUnits,
        .events = loginWindowEvents,
        .storedAddresses = loginWindowAddresses,
    },
    WindowLayout{
        .resourcePath = "/chenglan/ui/RegisterWindow.ui",
        .units = RegisterWindowUnits,
        .events = registerWindowEvents,
    },
    // The toast window has no handlers: ShowToast drives it from start to end.
    WindowLayout{
        .resourcePath = "/chenglan/ui/ToastWindow.ui",
        .units = ToastWindowUnits,
    },
    WindowLayout{
        .resourcePath = "/chenglan/ui/MainWindow.ui",
        .units = MainWindowUnits,
        .events = mainWindowEvents,
        .storedAddresses = mainWindowAddresses,
        .storedCaptions = mainWindowCaptions,
    },
    WindowLayout{
        .resourcePath = "/chenglan/ui/HelpWindow.ui",
        .units = HelpWindowUnits,
        .events = helpWindowEvents,
        .storedCaptions = helpWindowCaptions,
    },
    WindowLayout{
        .resourcePath = "/chenglan/ui/SampleLinksWindow.ui",
        .units = SampleLinksWindowUnits,
    },
};

}  // namespace

// A view over the table above, which lives for the whole run.
std::span<const WindowLayout> BuiltInWindowLayouts() {
    return layouts;
}

void RegisterBuiltInWindowLayouts() {
    // Called from ProgramEntry before LoadFirstWindow; each entry is passed to the toolkit once
    // per call.
    for (const WindowLayout& layout : layouts) {
        RegisterWindowLayout(layout);
    }
}
