/*
 * Opens the usage-notes and sample-links windows as dialogs, builds the website caption from
 * WebsiteAddress, and hands that address to the browser.
 */
#include "accounts/help_dialogs.h"

#include "accounts/help_window_units.h"
#include "accounts/sample_links_window_units.h"
#include "core/addresses.h"
#include "platform/shell.h"
#include "platform/toolkit.h"

void OnHelpChosen() {
    LoadWindow(HelpWindow, WindowMode::Dialog);
}

void OnSampleLinksClicked() {
    LoadWindow(SampleLinksWindow, WindowMode::Dialog);
}

std::string WebsiteLinkCaption() {
    return "澄岚影匣官方网站：" + WebsiteAddress();
}

void OnWebsiteLinkClicked() {
    OpenInBrowser(WebsiteAddress());
}
