#pragma once
// What the benches that measure on the program's real path share: fresh processes run to their end
// with their "name=value" measures read back, and figures given as minimum, median and maximum.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace child_runs {

using Clock = std::chrono::steady_clock;

// The number of runs of each figure: CHENGLAN_BENCH_RUNS, else 15.
inline int Runs() {
    const char* given = std::getenv("CHENGLAN_BENCH_RUNS");
    const int runs = given != nullptr ? std::atoi(given) : 15;
    return runs > 0 ? runs : 15;
}

struct ChildRun {
    bool ok = false;
    double milliseconds = 0;
    double peakMegabytes = 0;                // the child's highest resident memory
    std::map<std::string, double> measures;  // its "name=value" output
};

// Runs a program to its end, its standard output read as "name=value" measures when asked for and
// dropped otherwise; the time is from before the start to after the end, the whole process.
inline ChildRun RunChild(const std::vector<std::string>& arguments, bool readMeasures) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readMeasures) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    ChildRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t got; spawned == 0 && (got = read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, got);
    close(out[0]);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    run.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream words(output);
    for (std::string word; words >> word;) {
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) run.measures[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
    }
    return run;
}

// Sets the counters name_min, name_med and name_max, and says them on standard error as one line
// "group: name min / median / max (n runs)", easier to read than the counters' long row.
inline void Report(benchmark::State& state, const std::string& group, const std::string& name,
                   std::vector<double> values) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    state.counters[name + "_min"] = values.front();
    state.counters[name + "_med"] = values[values.size() / 2];
    state.counters[name + "_max"] = values.back();
    std::fprintf(stderr, "%s: %s %.2f / %.2f / %.2f (%zu runs)\n", group.c_str(), name.c_str(), values.front(),
                 values[values.size() / 2], values.back(), values.size());
}

// The middle value (the upper of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace child_runs
