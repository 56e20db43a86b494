#pragma once
// The announcement line of MainWindow and the update check of its context menu.

#include <cstddef>
#include <string_view>

// The whole update check: this notice, shown as a toast.
inline constexpr std::string_view UpdateNoticeText = "更新系统未开放";

// The most bytes of the announcement that the label shows: a line far longer than the window, yet
// one that the toolkit lays out without a pause the user would see.
inline constexpr std::size_t AnnouncementShownBytes = 64 * 1024;

// Left-button press on AnnouncementLabel: downloads AnnouncementUrl afresh (blocking the UI thread
// until the download ends) and shows the body in the label byte for byte, without conversion, up to
// its first zero byte and at most its first AnnouncementShownBytes bytes, cut before a UTF-8
// character that the bound would cut in two. A failed download, an HTTP error status included,
// empties the label.
void OnAnnouncementClicked();

// Chosen event of CheckUpdatesItem: shows UpdateNoticeText as a toast of the stored look. Sends
// nothing and opens no connection.
void OnCheckUpdatesChosen();
