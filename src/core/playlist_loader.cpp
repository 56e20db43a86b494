#include "core/playlist_loader.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/catalogue.h"
#include "core/main_window_units.h"
#include "core/playlist_parse.h"
#include "core/playlist_text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/program.h"
#include "platform/regex.h"
#include "platform/toolkit.h"

namespace {

// The running loader, owned by the UI thread. Replacing or destroying it asks it to stop and waits.
std::jthread loaderThread;
bool stopRoutineRegistered = false;

// The loader thread's own stop request; a load run directly by a caller has none and never stops.
thread_local std::stop_token loaderStop;

// Whether the load goes on: it ends once asked to stop or once MainWindow is gone, so it neither
// outlives the Catalogue at program end nor keeps writing into a closed window's tree.
bool KeepLoading() {
    return !loaderStop.stop_requested() && WindowExists(MainWindow);
}

}  // namespace

void OnMainWindowCreated() {
    if (!stopRoutineRegistered) {
        // Registered after the Catalogue's release, so it runs before it: exit routines run last first.
        RegisterExitRoutine(StopPlaylistLoader);
        stopRoutineRegistered = true;
    }
    loaderThread = std::jthread([](std::stop_token stop) {
        loaderStop = std::move(stop);
        PlaylistLoaderThread();
    });
}

void StopPlaylistLoader() {
    if (loaderThread.joinable() && loaderThread.get_id() != std::this_thread::get_id()) {
        loaderThread.request_stop();
        loaderThread.join();
    }
}

void PlaylistLoaderThread() {
    // An exception leaving a thread's routine ends the whole program, so whatever the load throws
    // (memory running out, say) ends the load alone, with one line said about it.
    try {
        LoadPlaylist();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "chenglan: playlist load ended: %s\n", error.what());
    } catch (...) {
        std::fputs("chenglan: playlist load ended: unknown exception\n", stderr);
    }
}

void LoadPlaylist() {
    LoadPlaylistFile(ProgramDirectory() + "/" + std::string(PlaylistFileName));
}

void LoadPlaylistFile(const std::string& path) {
    // The file's bytes are handed to the conversion, whose text keeps their storage when there is
    // nothing in them to replace: a playlist of several megabytes is held once, not twice.
    const std::string text = Utf8ToAnsi(ReadWholeFile(path));
    Regex categoryRegex;
    if (!categoryRegex.Compile(CategoryPattern)) return;
    const std::vector<RegexMatch> blocks = categoryRegex.FindAllMatches(text);
    const auto count = static_cast<long long>(blocks.size());
    if (!KeepLoading()) return;
    WriteProperty(CategoryProgressBar, NumberProperty::Maximum, count);
    for (long long categoryNumber = 1; categoryNumber <= count; ++categoryNumber) {
        if (!KeepLoading()) return;
        if (categoryNumber > CatalogueCategories) {
            // No cell exists for this block or any after it: the tested access reports the fault
            // once, and the remaining blocks are passed over as finished.
            CatalogueAt(categoryNumber, 1);
            WriteProperty(CategoryProgressBar, NumberProperty::Position, count);
            return;
        }
        LoadCategory(GetSubMatchText(blocks[categoryNumber - 1], text, 1), categoryNumber);
        WriteProperty(CategoryProgressBar, NumberProperty::Position, categoryNumber);
    }
}

void LoadCategory(std::string_view categoryBlock, long long categoryNumber) {
    const TreeItem categoryItem = AddTreeItem(CatalogueTree, 0, CategoryName(categoryBlock), categoryNumber);
    Regex entryRegex;
    if (!entryRegex.Compile(EntryPattern)) return;
    const std::vector<RegexMatch> entries = entryRegex.FindAllMatches(categoryBlock);
    const auto count = static_cast<long long>(entries.size());
    WriteProperty(EntryProgressBar, NumberProperty::Maximum, count);
    for (long long entryNumber = 1; entryNumber <= count; ++entryNumber) {
        if (!KeepLoading()) return;
        const std::string_view entryText = GetSubMatchText(entries[entryNumber - 1], categoryBlock, 1);
        const std::string_view title = MarkerValue(entryText, TitleMarker);
        const std::string_view videoAddress = MarkerValue(entryText, AddressMarker);
        CatalogueEntry* titleCell = CatalogueAt(categoryNumber, entryNumber);
        if (!titleCell) {
            // Beyond the Catalogue (reported once by the access) or after its release: no entry
            // from here on has a cell, so none gets an item that would lead to a missing one.
            WriteProperty(EntryProgressBar, NumberProperty::Position, count);
            return;
        }
        titleCell->title = title;
        if (CatalogueEntry* addressCell = CatalogueAt(categoryNumber, entryNumber)) {
            addressCell->videoAddress = videoAddress;
        }
        AddTreeItem(CatalogueTree, categoryItem, title, entryNumber);
        WriteProperty(EntryProgressBar, NumberProperty::Position, entryNumber);
    }
}
