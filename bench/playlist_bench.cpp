// The playlist on the program's real path, in fresh processes, each figure given as the minimum,
// median and maximum of its runs:
// - the loader's parse as a whole process (playlist_parse_run) against `xmllint --noout` on the
//   same file, run in pairs, as the ratio of their wall-clock times;
// - MainWindow's first open in a fresh process (playlist_first_open), first with no window before it
//   and then after LoginWindow, each run paired with one that has no KXN.xml beside it: the time
//   until all 50,000 items are shown, the longest main-loop stall (LoadWindow itself included, and
//   once it has returned), and the resident memory the load adds over its pair;
// - the peak memory of both with a playlist of 100 MB, against the file's size.
// The file is the generated one of 100 categories of 500 entries (6.75 MB). Needs an X display
// (xvfb-run). CHENGLAN_BENCH_RUNS sets the number of runs (15 unless given).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_runs.h"
#include "display_main.h"
#include "platform/files.h"
#include "support/playlist_generator.h"

namespace {

using namespace child_runs;

std::string ScratchPlaylist(const char* name, int categories) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    WriteWholeFile(path, GeneratePlaylist(categories, 500));
    return path;
}

// About 100 MB: 1,481 categories of 500 entries, of which the Catalogue holds the first 100.
constexpr int HundredMegabyteCategories = 1481;

void BM_ParseProcessAgainstXmllint(benchmark::State& state) {
    const std::string group = "parse process";
    const std::string path = ScratchPlaylist("chenglan-bench-KXN.xml", 100);
    const std::vector<std::string> ours{PLAYLIST_PARSE_RUN, path};
    const std::vector<std::string> xmllint{"xmllint", "--noout", path};
    std::vector<double> ratios, ourTimes, xmllintTimes;
    for (auto _ : state) {
        RunChild(ours, false);  // both read the file from the page cache from here on
        RunChild(xmllint, false);
        for (int i = 0; i < Runs(); ++i) {
            // Each pair in turn starts with the other, so neither always runs on a warmer machine.
            const bool oursFirst = i % 2 == 0;
            const ChildRun first = RunChild(oursFirst ? ours : xmllint, false);
            const ChildRun second = RunChild(oursFirst ? xmllint : ours, false);
            if (!first.ok || !second.ok) {
                state.SkipWithError("a parse process failed");
                break;
            }
            const ChildRun& ourRun = oursFirst ? first : second;
            const ChildRun& theirRun = oursFirst ? second : first;
            ourTimes.push_back(ourRun.milliseconds);
            xmllintTimes.push_back(theirRun.milliseconds);
            ratios.push_back(ourRun.milliseconds / theirRun.milliseconds);
        }
        state.SetIterationTime(Median(ourTimes) / 1000.0);
    }
    std::filesystem::remove(path);
    state.counters["bytes"] = static_cast<double>(GeneratePlaylist(100, 500).size());
    Report(state, group, "ratio", ratios);
    Report(state, group, "parse_ms", ourTimes);
    Report(state, group, "xmllint_ms", xmllintTimes);
}
BENCHMARK(BM_ParseProcessAgainstXmllint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The playlist's place beside the runner: the runner is its own program directory.
std::string BesideRunner() {
    return (std::filesystem::path(PLAYLIST_FIRST_OPEN).parent_path() / "KXN.xml").string();
}

std::vector<std::string> RunnerArguments(bool afterLogin) {
    std::vector<std::string> arguments{PLAYLIST_FIRST_OPEN};
    if (afterLogin) arguments.push_back("--after-login");
    return arguments;
}

// Arg 0: MainWindow as the first window of a fresh process; arg 1: after LoginWindow.
void BM_FirstOpen(benchmark::State& state) {
    const bool afterLogin = state.range(0) == 1;
    const std::string group = afterLogin ? "first open after LoginWindow" : "first open, no window before";
    const std::string playlist = GeneratePlaylist(100, 500);
    std::vector<double> shown, loaded, stall, stallAt, framesStall, created, start, added, idleStall, idleFramesStall;
    for (auto _ : state) {
        for (int i = 0; i < Runs(); ++i) {
            std::filesystem::remove(BesideRunner());
            const ChildRun idle = RunChild(RunnerArguments(afterLogin), true);
            WriteWholeFile(BesideRunner(), playlist);
            const ChildRun load = RunChild(RunnerArguments(afterLogin), true);
            if (!idle.ok || !load.ok) {
                state.SkipWithError("a first open failed");
                break;
            }
            shown.push_back(load.measures.at("shown") - load.measures.at("created"));
            loaded.push_back(load.measures.at("loaded") - load.measures.at("created"));
            created.push_back(load.measures.at("created"));
            start.push_back(load.measures.at("start"));
            stall.push_back(load.measures.at("stall"));
            stallAt.push_back(load.measures.at("stall_at"));
            framesStall.push_back(load.measures.at("frames_stall"));
            idleStall.push_back(idle.measures.at("stall"));
            idleFramesStall.push_back(idle.measures.at("frames_stall"));
            added.push_back(load.measures.at("rss_mb") - idle.measures.at("rss_mb"));
        }
        state.SetIterationTime(Median(shown) / 1000.0);
    }
    std::filesystem::remove(BesideRunner());
    Report(state, group, "shown_after_created_ms", shown);
    Report(state, group, "loader_done_after_created_ms", loaded);
    Report(state, group, "toolkit_start_ms", start);
    Report(state, group, "create_ms", created);
    Report(state, group, "longest_stall_ms", stall);
    Report(state, group, "stall_at_ms", stallAt);
    Report(state, group, "frames_stall_ms", framesStall);
    Report(state, group, "no_playlist_stall_ms", idleStall);
    Report(state, group, "no_playlist_frames_stall_ms", idleFramesStall);
    Report(state, group, "rss_added_MB", added);
}
BENCHMARK(BM_FirstOpen)->ArgName("after_login")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Peak memory with a 100 MB playlist: the parse process's peak against the file's size, and what
// MainWindow's first open peaks at above its pair without a playlist.
void BM_PeakMemory100MB(benchmark::State& state) {
    const std::string group = "100 MB playlist";
    const std::string path = ScratchPlaylist("chenglan-bench-100MB-KXN.xml", HundredMegabyteCategories);
    const double fileMegabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    const int runs = std::max(3, Runs() / 5);
    std::vector<double> parsePeak, openAdded;
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            const ChildRun parse = RunChild({PLAYLIST_PARSE_RUN, path}, false);
            std::filesystem::remove(BesideRunner());
            const ChildRun idle = RunChild(RunnerArguments(false), true);
            std::filesystem::copy_file(path, BesideRunner());
            const ChildRun load = RunChild(RunnerArguments(false), true);
            if (!parse.ok || !idle.ok || !load.ok) {
                state.SkipWithError("a run with the 100 MB playlist failed");
                break;
            }
            parsePeak.push_back(parse.peakMegabytes / fileMegabytes);
            openAdded.push_back((load.measures.at("peak_mb") - idle.measures.at("peak_mb")) / fileMegabytes);
        }
    }
    std::filesystem::remove(BesideRunner());
    std::filesystem::remove(path);
    state.counters["file_MB"] = fileMegabytes;
    Report(state, group, "parse_peak_x_file", parsePeak);
    Report(state, group, "open_peak_added_x_file", openAdded);
}
BENCHMARK(BM_PeakMemory100MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOnDisplay("playlist_bench", argc, argv);
}
