/*
 * Points the player view at an address: a catalogue entry or the typed text is appended to the
 * parse page prefix, and the menu button loads the menu page.
 */
#include "core/playback.h"

#include <string>

#include "core/addresses.h"
#include "core/catalogue.h"
#include "core/main_window_units.h"
#include "platform/toolkit.h"

void PlaySelectedEntry() {
    auto item = static_cast<TreeItem>(ReadProperty(CatalogueTree, NumberProperty::CurrentItem));
    TreeItem parent = GetParentItem(CatalogueTree, item);
    // Categories are added at root level with parent 0, so only an entry item gets past this
    // check.
    if (item == 0 || parent == 0) {
        return;
    }
    std::int64_t category = GetItemValue(CatalogueTree, parent);
    std::int64_t entry = GetItemValue(CatalogueTree, item);
    std::string text = GetItemText(CatalogueTree, item);

    // The label changes before the lookup, so it shows the title even when no Catalogue cell
    // answers.
    WriteProperty(NowPlayingLabel, TextProperty::Caption, NowPlayingPrefix + text);
    const CatalogueEntry* stored = CatalogueAt(category, entry);
    if (stored == nullptr) {
        return;
    }
    // The parse page reads the address from the fragment as it stands: no encoding.
    WriteProperty(PlayerView, TextProperty::Address, ParsePagePrefix() + stored->videoAddress);
}

void PlayTypedAddress() {
    std::string typed = ReadProperty(AddressEdit, TextProperty::Content);
    WriteProperty(PlayerView, TextProperty::Address, ParsePagePrefix() + typed);
}

void ShowMenuPage() {
    WriteProperty(PlayerView, TextProperty::Address, MenuPage());
}
