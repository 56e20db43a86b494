// A playlist-sized load into a shown tree from a second thread, as the playlist loader makes it:
// 100 categories of 500 entries. Measures the time until all 50,000 items are in the tree and the
// longest single main-loop dispatch meanwhile (a stall of the user interface), twice: in wall-clock
// time, which on a busy machine includes the time the UI thread waited for a processor, and in the
// UI thread's own processor time, which is the toolkit's work alone. Runs under an X display
// (xvfb-run).

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <time.h>

#include "display_main.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"

namespace {

constexpr std::uint32_t TreeWindowId = 0x7B000001;
constexpr Unit TreeWindowUnit{{TreeWindowId, 0x06000001}, "TreeWindow"};
constexpr Unit Tree{{TreeWindowId, 0x16000002}, "Tree"};
constexpr WindowRef TreeWindowRef = WindowOf(TreeWindowUnit);

constexpr std::array treeUnits{TreeWindowUnit, Tree};
const WindowLayout TreeWindow{"/chenglan/bench/TreeWindow.ui", treeUnits};

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr int Categories = 100;
constexpr int EntriesPerCategory = 500;

void LoadPlaylistSizedTree() {
    for (int c = 1; c <= Categories; ++c) {
        const TreeItem category = AddTreeItem(Tree, 0, "分类 " + std::to_string(c), c);
        for (int e = 1; e <= EntriesPerCategory; ++e) {
            AddTreeItem(Tree, category, "影片名称 " + std::to_string(c) + "-" + std::to_string(e), e);
        }
    }
}

void BM_TreeLoadFromSecondThread(benchmark::State& state) {
    double longestStall = 0;
    double longestWork = 0;
    int overFrame = 0;
    for (auto _ : state) {
        RegisterWindowLayout(TreeWindow);
        LoadWindow(TreeWindowRef, WindowMode::Ordinary);
        toolkit_testing::RunUntil([] { return toolkit_testing::IsUnitVisible(Tree); });
        Delay(100);  // the window is drawn and idle before the load starts

        const auto start = std::chrono::steady_clock::now();
        std::thread loader(LoadPlaylistSizedTree);
        double stall = 0;
        // Dispatch without blocking, so each iteration's duration is work done on the UI thread.
        while (toolkit_testing::ShownChildCount(Tree, 0) < Categories ||
               toolkit_testing::ShownChildCount(Tree, toolkit_testing::ShownChild(Tree, 0, Categories - 1)) <
                   EntriesPerCategory) {
            const auto before = std::chrono::steady_clock::now();
            const double workBefore = ThreadSeconds();
            g_main_context_iteration(nullptr, FALSE);
            longestWork = std::max(longestWork, ThreadSeconds() - workBefore);
            const double dispatch =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            stall = std::max(stall, dispatch);
            overFrame += dispatch > 0.016 ? 1 : 0;
        }
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        loader.join();
        state.SetIterationTime(total);
        longestStall = std::max(longestStall, stall);

        UnloadWindow(TreeWindowRef);
        Delay(50);
    }
    state.counters["longest_stall_ms"] = longestStall * 1000;
    state.counters["longest_dispatch_cpu_ms"] = longestWork * 1000;
    state.counters["dispatches_over_16ms"] = overFrame;
    state.counters["items"] = Categories * EntriesPerCategory;
}

BENCHMARK(BM_TreeLoadFromSecondThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOnDisplay("toolkit_bench", argc, argv);
}
