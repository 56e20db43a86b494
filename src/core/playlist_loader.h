#pragma once
// The playlist loader: one worker thread per creation of MainWindow reads KXN.xml beside the
// program and fills the Catalogue, CatalogueTree and the two progress bars while the UI runs on.

#include <string>
#include <string_view>

// The playlist file's name in the program's directory.
inline constexpr std::string_view PlaylistFileName = "KXN.xml";

// Handler of MainWindow's created event: starts the loader thread and returns at once. A loader
// left from an earlier MainWindow is stopped first, so only one ever runs.
void OnMainWindowCreated();

// The loader thread's routine: runs LoadPlaylist, then returns, which ends the thread. Never throws:
// what the load throws ends the load with one line on standard error.
void PlaylistLoaderThread();

// Loads KXN.xml from the program's directory. Shows no message; a missing file loads nothing.
void LoadPlaylist();

// Loads the playlist file at the path as LoadPlaylist loads KXN.xml.
void LoadPlaylistFile(const std::string& path);

// Adds the category's item to CatalogueTree, then stores each entry of the block in its Catalogue
// cell and adds the entry's item under it, moving EntryProgressBar after each.
void LoadCategory(std::string_view categoryBlock, long long categoryNumber);

// Asks a running loader to stop and waits until it has ended; it writes nothing after its current
// entry. Does nothing when no loader runs. UI thread only; also runs as an exit routine.
void StopPlaylistLoader();
