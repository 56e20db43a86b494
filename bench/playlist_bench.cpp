// The playlist load at the Catalogue's full size (100 categories of 500 entries, about 7 MB):
// reading, converting and parsing alone, against xmllint checking the same file; and the whole load
// into the shown tree of a real MainWindow, with how long the main loop was kept from running and
// what the load adds to the resident memory. The second needs a display.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "app/window_layouts.h"
#include "core/main_window_units.h"
#include "core/playlist_loader.h"
#include "core/playlist_parse.h"
#include "core/playlist_text.h"
#include "support/playlist_generator.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/regex.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& PlaylistPath() {
    static const std::string path = [] {
        std::string file = (std::filesystem::temp_directory_path() / "chenglan-bench-KXN.xml").string();
        WriteWholeFile(file, GeneratePlaylist(100, 500));
        return file;
    }();
    return path;
}

// The loader's work without the window: read, convert, find blocks and entries, store both texts
// of every entry in its Catalogue cell.
long long ParseAndStore(const std::string& path) {
    std::string bytes = ReadWholeFile(path);
    const std::string text = Utf8ToAnsi(bytes);
    Regex categoryRegex;
    categoryRegex.Compile(CategoryPattern);
    long long stored = 0;
    long long categoryNumber = 0;
    for (const RegexMatch& block : categoryRegex.FindAllMatches(text)) {
        const std::string_view categoryBlock = GetSubMatchText(block, text, 1);
        benchmark::DoNotOptimize(CategoryName(categoryBlock));
        ++categoryNumber;
        Regex entryRegex;
        entryRegex.Compile(EntryPattern);
        long long entryNumber = 0;
        for (const RegexMatch& entry : entryRegex.FindAllMatches(categoryBlock)) {
            const std::string_view entryText = GetSubMatchText(entry, categoryBlock, 1);
            if (CatalogueEntry* cell = CatalogueAt(categoryNumber, ++entryNumber)) {
                cell->title = MarkerValue(entryText, TitleMarker);
                cell->videoAddress = MarkerValue(entryText, AddressMarker);
                ++stored;
            }
        }
    }
    return stored;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double XmllintMilliseconds(const std::string& path) {
    const std::string command = "xmllint --noout '" + path + "'";
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return 0;
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(runs);
}

void BM_ParseAndConvert(benchmark::State& state) {
    const std::string& path = PlaylistPath();
    InitCatalogue();
    std::vector<double> runs;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(ParseAndStore(path));
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    FreeCatalogue();
    const double xmllint = XmllintMilliseconds(path);
    const double ours = Median(runs);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["median_ms"] = ours;
    state.counters["xmllint_ms"] = xmllint;
    state.counters["ratio_to_xmllint"] = xmllint > 0 ? ours / xmllint : 0;
}
BENCHMARK(BM_ParseAndConvert)->Unit(benchmark::kMillisecond)->Iterations(20);

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Measures the gaps between runs of a high-priority 1 ms timer: a gap well above 1 ms is time in
// which the main loop could not run.
class StallMeter {
public:
    StallMeter() { m_source = g_timeout_add_full(G_PRIORITY_HIGH, 1, Tick, this, nullptr); }
    ~StallMeter() { g_source_remove(m_source); }
    double LongestMilliseconds() const { return m_longest; }

private:
    static gboolean Tick(gpointer data) {
        auto* meter = static_cast<StallMeter*>(data);
        const auto now = Clock::now();
        if (meter->m_last) {
            meter->m_longest = std::max(meter->m_longest,
                                        std::chrono::duration<double, std::milli>(now - *meter->m_last).count());
        }
        meter->m_last = now;
        return G_SOURCE_CONTINUE;
    }

    guint m_source = 0;
    std::optional<Clock::time_point> m_last;
    double m_longest = 0;
};

bool WholePlaylistShown() {
    if (toolkit_testing::ShownChildCount(CatalogueTree, 0) != 100) return false;
    const TreeItem last = toolkit_testing::ShownChild(CatalogueTree, 0, 99);
    return toolkit_testing::ShownChildCount(CatalogueTree, last) == 500;
}

void OpenMainWindowWithoutOutsideHosts() {
    for (const char* host : {"CHENGLAN_MAIN_HOST", "CHENGLAN_VIDEO_SITE_HOST", "CHENGLAN_MENU_HOST", "CHENGLAN_PARSE_HOST"}) {
        setenv(host, "127.0.0.1:9", 1);
    }
    RegisterBuiltInWindowLayouts();
    LoadWindow(MainWindow, WindowMode::Ordinary);
}

// Lets the window settle (first drawing, the views' failed loads) before memory is read.
void Settle() {
    const auto until = Clock::now() + std::chrono::seconds(2);
    toolkit_testing::RunUntil([&] { return Clock::now() >= until; }, std::chrono::seconds(3));
}

void CloseMainWindow() {
    UnloadWindow(MainWindow);
    toolkit_testing::RunUntil([] { return !WindowExists(MainWindow); });
    StopPlaylistLoader();
}

// The load as the program runs it: the created event of MainWindow starts the loader on KXN.xml
// beside the program. First an idle MainWindow without a playlist, for the memory it takes alone.
void BM_LoadIntoShownTree(benchmark::State& state) {
    const std::string playlist = ProgramDirectory() + "/" + std::string(PlaylistFileName);
    std::filesystem::remove(playlist);
    InitCatalogue();
    OpenMainWindowWithoutOutsideHosts();
    Settle();
    const double idle = ResidentMegabytes();
    CloseMainWindow();
    WriteWholeFile(playlist, GeneratePlaylist(100, 500));

    double shown = 0;
    double longestStall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        OpenMainWindowWithoutOutsideHosts();
        const auto created = Clock::now();
        StallMeter meter;
        // When the loader thread has handed over its last item, and when the tree shows it.
        std::optional<Clock::time_point> handedOver;
        const bool whole = toolkit_testing::RunUntil(
            [&] {
                if (!handedOver && ReadProperty(CategoryProgressBar, NumberProperty::Position) == 100) {
                    handedOver = Clock::now();
                }
                return WholePlaylistShown();
            },
            std::chrono::seconds(60));
        if (!whole) {
            state.SkipWithError("the playlist was not shown within a minute");
            break;
        }
        const auto done = Clock::now();
        state.counters["loader_done_ms"] = std::chrono::duration<double, std::milli>(*handedOver - created).count();
        shown = std::chrono::duration<double, std::milli>(done - created).count();
        longestStall = meter.LongestMilliseconds();
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
        state.counters["create_ms"] = std::chrono::duration<double, std::milli>(created - start).count();
    }
    Settle();
    const double loaded = ResidentMegabytes();
    CloseMainWindow();
    FreeCatalogue();
    std::filesystem::remove(playlist);
    state.counters["shown_after_created_ms"] = shown;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["rss_idle_MB"] = idle;
    state.counters["rss_loaded_MB"] = loaded;
    state.counters["rss_added_MB"] = loaded - idle;
}
BENCHMARK(BM_LoadIntoShownTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
