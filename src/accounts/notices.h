#pragma once
// The announcement line of MainWindow and the update check of its context menu.

#include <string_view>

// The whole update check: this notice, shown as a toast.
inline constexpr std::string_view UpdateNoticeText = "更新系统未开放";

// Left-button press on AnnouncementLabel: downloads AnnouncementUrl afresh (blocking the UI thread
// until the download ends) and shows the body in the label byte for byte, without conversion, up to
// its first zero byte. A failed download, an HTTP error status included, empties the label.
void OnAnnouncementClicked();

// Chosen event of CheckUpdatesItem: shows UpdateNoticeText as a toast of the stored look. Sends
// nothing and opens no connection.
void OnCheckUpdatesChosen();
