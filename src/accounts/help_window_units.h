#pragma once
// The units of the usage-notes dialog: five topics, each a label over a read-only one-line edit box,
// and the website line at the bottom. Each unit is declared here once; the window's layout file
// names its objects after them.

#include <array>
#include <cstdint>

#include "platform/toolkit.h"

inline constexpr std::uint32_t HelpWindowId = 0x52011BDC;

inline constexpr Unit HelpWindowUnit{{HelpWindowId, 0x06011BDB}, "HelpWindow"};
inline constexpr Unit AboutTopicLabel{{HelpWindowId, 0x16011BDF}, "AboutTopicLabel"};
inline constexpr Unit AboutAnswerEdit{{HelpWindowId, 0x16011BE0}, "AboutAnswerEdit"};
inline constexpr Unit PlaylistEditingTopicLabel{{HelpWindowId, 0x16011BE1}, "PlaylistEditingTopicLabel"};
inline constexpr Unit PlaylistEditingAnswerEdit{{HelpWindowId, 0x16011BE2}, "PlaylistEditingAnswerEdit"};
inline constexpr Unit PlaylistAddressTopicLabel{{HelpWindowId, 0x16011BE3}, "PlaylistAddressTopicLabel"};
inline constexpr Unit PlaylistAddressAnswerEdit{{HelpWindowId, 0x16011BE4}, "PlaylistAddressAnswerEdit"};
inline constexpr Unit PlaybackFailureTopicLabel{{HelpWindowId, 0x16011BE7}, "PlaybackFailureTopicLabel"};
inline constexpr Unit PlaybackFailureAnswerEdit{{HelpWindowId, 0x16011BE8}, "PlaybackFailureAnswerEdit"};
inline constexpr Unit FullScreenTopicLabel{{HelpWindowId, 0x16011BE9}, "FullScreenTopicLabel"};
inline constexpr Unit FullScreenAnswerEdit{{HelpWindowId, 0x16011BEA}, "FullScreenAnswerEdit"};
inline constexpr Unit WebsiteLinkLabel{{HelpWindowId, 0x16011BEB}, "WebsiteLinkLabel"};

inline constexpr WindowRef HelpWindow = WindowOf(HelpWindowUnit);

// Every unit in its stored order, the window first: the website line, then the topics from the
// bottom of the window up, each answer before its topic.
inline constexpr std::array HelpWindowUnits{
    HelpWindowUnit,
    WebsiteLinkLabel,
    FullScreenAnswerEdit,
    FullScreenTopicLabel,
    PlaybackFailureAnswerEdit,
    PlaybackFailureTopicLabel,
    PlaylistAddressAnswerEdit,
    PlaylistAddressTopicLabel,
    PlaylistEditingAnswerEdit,
    PlaylistEditingTopicLabel,
    AboutAnswerEdit,
    AboutTopicLabel,
};
