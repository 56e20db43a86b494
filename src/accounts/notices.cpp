#include "accounts/notices.h"

#include <algorithm>
#include <string>

#include "accounts/toast.h"
#include "core/addresses.h"
#include "core/main_window_units.h"
#include "platform/http_get.h"
#include "platform/toolkit.h"

namespace {

// The number of bytes of a UTF-8 sequence that begins with this byte; 1 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// The first bytes of text, at most limit of them. When the cut falls inside a UTF-8 character, it
// moves back to the character's first byte, so that the label shows no half character.
std::string_view CutBeforeCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
            const auto byte = static_cast<unsigned char>(text[cut - back]);
            if ((byte & 0xC0) == 0x80) continue;
            if (SequenceLength(byte) > back) cut -= back;
            break;
        }
    }
    return text.substr(0, cut);
}

}  // namespace

void OnAnnouncementClicked() {
    // The file is text in the system code page and is shown as it arrives: a zero byte ends the
    // text, nothing is converted or trimmed. HttpGet gives nothing for a failed download, so a
    // failure leaves an empty label rather than the last announcement or an error page. A text
    // longer than a label can show is cut, so that laying the label out stays quick.
    const std::string body = HttpGet(AnnouncementUrl());
    const std::string_view text(body.data(), std::min(body.size(), body.find('\0')));
    WriteProperty(AnnouncementLabel, TextProperty::Caption, CutBeforeCharacter(text, AnnouncementShownBytes));
}

void OnCheckUpdatesChosen() {
    ShowToast(UpdateNoticeText);
}
