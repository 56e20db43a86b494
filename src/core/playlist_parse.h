#pragma once
// What the playlist's text means: two patterns find the category blocks and their entries, and two
// markers find each entry's title and address. The text is not parsed as XML and nothing in it is
// decoded.

#include <string_view>

// A category block: group 1 runs from after the start tag's `name="` to the first `</Nodes>`.
inline constexpr std::string_view CategoryPattern = "<Nodes name=\"(.*?)</Nodes>";
// An entry inside a block: group 1 runs from after `<mms ` to the first ` />`.
inline constexpr std::string_view EntryPattern = "<mms (.*?) />";

inline constexpr std::string_view TitleMarker = "Tit=\"";
inline constexpr std::string_view AddressMarker = "Url=\"";

// The category name: the block up to its first `">`. A block without one has an empty name.
std::string_view CategoryName(std::string_view categoryBlock);

// The text after the first occurrence of the marker up to the next double quote. Empty when the
// marker is missing or no double quote follows it.
std::string_view MarkerValue(std::string_view entryText, std::string_view marker);
