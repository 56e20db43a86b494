#pragma once
// The units of the sample-links dialog: two titles, each beside a read-only edit box that holds a
// sample link to copy into the address box. Each unit is declared here once; the window's layout
// file names its objects after them.

#include <array>
#include <cstdint>

#include "platform/toolkit.h"

inline constexpr std::uint32_t SampleLinksWindowId = 0x52011B7E;

inline constexpr Unit SampleLinksWindowUnit{{SampleLinksWindowId, 0x06011B7D}, "SampleLinksWindow"};
inline constexpr Unit SampleTitleLabel1{{SampleLinksWindowId, 0x16011B7F}, "SampleTitleLabel1"};
inline constexpr Unit SampleLinkEdit1{{SampleLinksWindowId, 0x16011B82}, "SampleLinkEdit1"};
inline constexpr Unit SampleTitleLabel2{{SampleLinksWindowId, 0x16011B83}, "SampleTitleLabel2"};
inline constexpr Unit SampleLinkEdit2{{SampleLinksWindowId, 0x16011B84}, "SampleLinkEdit2"};

inline constexpr WindowRef SampleLinksWindow = WindowOf(SampleLinksWindowUnit);

// Every unit in its stored order, the window first.
inline constexpr std::array SampleLinksWindowUnits{
    SampleLinksWindowUnit, SampleTitleLabel2, SampleLinkEdit2, SampleLinkEdit1, SampleTitleLabel1,
};
