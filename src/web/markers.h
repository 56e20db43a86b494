#pragma once
// Marker and header-line routines: cutting text out between two markers, and a header line's value.
// Positions count bytes from 1; letter case folds only A-Z onto a-z.

#include <string>
#include <string_view>

#include "web/marker_case.h"

// Stands for one double quote inside either marker of TextBetween.
inline constexpr std::string_view QuotePlaceholder = "#引号";

// The bytes between the first leftMarker at or after startPosition (1 is the first byte; 0 and any
// lower value mean it too) and the first rightMarker after it; empty when either is missing. An empty
// marker is found where its search begins. Never reads out of bounds.
std::string TextBetween(std::string_view text, std::string_view leftMarker, std::string_view rightMarker,
                        long long startPosition = 0, MarkerCase markerCase = MarkerCase::Ignore);

// The text after the line's first colon with spaces at both ends removed; empty without a colon.
std::string HeaderValue(std::string_view headerLine);
