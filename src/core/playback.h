#pragma once
// Playback: the player view is sent to the outside parse page with the video address appended.

// Item event of the catalogue tree: for an entry item, shows its title in the now-playing label and
// plays the entry's stored video address. A category item changes nothing.
void PlaySelectedEntry();

// Play button: plays the address box's content exactly as typed.
void PlayTypedAddress();

// Menu-page button: shows the outside menu page in the player view.
void ShowMenuPage();
