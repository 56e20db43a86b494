// A press on the announcement line on the program's real path, in fresh processes
// (announcement_press): the real MainWindow, a press made through the X server, the announcement
// served by a stand-in of the video site on the loopback interface at loopback speed. Three
// announcements of one line of Chinese text: 64 KiB (what the label shows at most), 30 MiB, and
// one without end. For each, the time from the press until the label has been painted with
// it, and the peak memory that the press adds to the process, as minimum, median and maximum of
// CHENGLAN_BENCH_RUNS runs (15 unless given). Needs an X display (xvfb-run).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_runs.h"
#include "display_main.h"
#include "support/loopback_server.h"

namespace {

using namespace child_runs;

// One line of the announcement, which the stand-in repeats to make it: streamed from a small
// buffer, so that serving even an endless announcement costs the bench next to nothing.
const std::string AnnouncementLine = "公告：今晚十点服务器维护，届时暂停播放服务。";

// An announcement of whole lines, as many as fit in size bytes; SIZE_MAX: lines without end.
Reply Announcement(std::size_t size) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    if (size == SIZE_MAX) return Reply{.bytes = head + "\r\n", .fillerBytes = SIZE_MAX, .filler = AnnouncementLine};
    const std::size_t length = size / AnnouncementLine.size() * AnnouncementLine.size();
    return Reply{.bytes = head + "Content-Length: " + std::to_string(length) + "\r\n\r\n",
                 .fillerBytes = length,
                 .filler = AnnouncementLine};
}

// Arg 0: 64 KiB; arg 1: 30 MiB; arg 2: without end.
void BM_AnnouncementPress(benchmark::State& state) {
    static const char* const Names[] = {"64 KiB announcement", "30 MiB announcement", "endless announcement"};
    const std::string group = Names[state.range(0)];
    static const std::size_t Sizes[] = {std::size_t(64) << 10, std::size_t(30) << 20, SIZE_MAX};
    const Reply announcement = Announcement(Sizes[state.range(0)]);
    const Reply page{.bytes = MakeResponse("200 OK", "Content-Type: text/html\r\n", "<!doctype html><p>page</p>")};
    LoopbackServer server([&](const RecordedRequest& request) {
        return request.Target() == "/gonggao.txt" ? announcement : page;
    });
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    for (const char* variable :
         {"CHENGLAN_MAIN_HOST", "CHENGLAN_VIDEO_SITE_HOST", "CHENGLAN_MENU_HOST", "CHENGLAN_PARSE_HOST"}) {
        setenv(variable, host.c_str(), 1);
    }
    std::vector<double> shown, added, shownBytes;
    for (auto _ : state) {
        for (int i = 0; i < Runs(); ++i) {
            const ChildRun run = RunChild({ANNOUNCEMENT_PRESS}, true);
            if (!run.ok || !run.measures.contains("shown_ms")) {
                state.SkipWithError("a press failed");
                break;
            }
            shown.push_back(run.measures.at("shown_ms"));
            added.push_back(run.measures.at("added_mb"));
            shownBytes.push_back(run.measures.at("shown_bytes"));
        }
        state.SetIterationTime(Median(shown) / 1000.0);
    }
    Report(state, group, "press_to_shown_ms", shown);
    Report(state, group, "peak_added_MB", added);
    Report(state, group, "shown_bytes", shownBytes);
}
BENCHMARK(BM_AnnouncementPress)->ArgName("case")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOnDisplay("announcement_bench", argc, argv);
}
