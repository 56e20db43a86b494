#include "accounts/notices.h"

#include <algorithm>
#include <string>

#include "accounts/toast.h"
#include "core/addresses.h"
#include "core/main_window_units.h"
#include "platform/http_get.h"
#include "platform/toolkit.h"

void OnAnnouncementClicked() {
    // The file is text in the system code page and is shown as it arrives: a zero byte ends the
    // text, nothing is converted or trimmed. HttpGet gives nothing for a failed download, so a
    // failure leaves an empty label rather than the last announcement or an error page.
    const std::string body = HttpGet(AnnouncementUrl());
    const std::string_view text(body.data(), std::min(body.size(), body.find('\0')));
    WriteProperty(AnnouncementLabel, TextProperty::Caption, text);
}

void OnCheckUpdatesChosen() {
    ShowToast(UpdateNoticeText);
}
