#pragma once
// The usage-notes and sample-links dialogs, and the usage-notes dialog's website line. Both dialogs
// are modal: MainWindow takes no input while one is open. Each is loaded afresh from its layout and
// has no button of its own; the user closes it through its window frame.

#include <string>

// Chosen event of UsageNotesItem: opens HelpWindow as a modal dialog; returns when it is closed.
void OnHelpChosen();

// Clicked event of SampleLinksButton: opens SampleLinksWindow as a modal dialog; returns when it is
// closed.
void OnSampleLinksClicked();

// The website line of HelpWindow: the product's name and WebsiteAddress, on the host the program
// uses.
std::string WebsiteLinkCaption();

// Link event of WebsiteLinkLabel: opens WebsiteAddress in the user's default web browser. Whether
// the browser started is not looked at: a failure is not reported.
void OnWebsiteLinkClicked();
