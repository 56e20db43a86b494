#pragma once
// The main routine of a bench that needs an X display.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

// Runs the benchmarks that the command line selects; without an X display it says so and fails.
inline int RunBenchmarksOnDisplay(const char* name, int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "%s needs an X display; run it under xvfb-run\n", name);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
