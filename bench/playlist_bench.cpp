// The playlist load at the Catalogue's full size (100 categories of 500 entries, about 7 MB):
// reading, converting and parsing alone, against xmllint checking the same file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/playlist_parse.h"
#include "core/playlist_text.h"
#include "playlist_generator.h"
#include "platform/paths.h"
#include "platform/regex.h"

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

}  // namespace

BENCHMARK_MAIN();
