/*
 * Keeps a mutex-guarded list of exit routines that ExitProgram runs, last registered first, before
 * flushing every output stream and ending the process at once; it also formats run-time error
 * reports as one line on standard error.
 */
#include "platform/program.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex exitRoutinesMutex;
std::vector<void (*)()> exitRoutines;

// The name of the code as the report prints it.
const char* RuntimeErrorName(RuntimeErrorCode code) {
    switch (code) {
    case RuntimeErrorCode::IndexBelowOne:
        return "IndexBelowOne";
    case RuntimeErrorCode::IndexAboveSize:
        return "IndexAboveSize";
    }
    return "UnknownRuntimeError";
}

}  // namespace

void RegisterExitRoutine(void (*routine)()) {
    std::lock_guard lock(exitRoutinesMutex);
    exitRoutines.push_back(routine);
}

void ExitProgram(int code) {
    std::vector<void (*)()> routines;
    {
        std::lock_guard lock(exitRoutinesMutex);
        // The list is taken out under the lock and run outside it, so a routine may call
        // RegisterExitRoutine without deadlock; anything registered during the run is not run.
        routines.swap(exitRoutines);
    }
    for (auto it = routines.rbegin(); it != routines.rend(); ++it) {
        (*it)();
    }
    std::fflush(nullptr);
    // _Exit skips atexit handlers and static destructors, which is why the streams are flushed
    // just before.
    std::_Exit(code);
}

void ReportRuntimeError(RuntimeErrorCode code, std::initializer_list<long long> indices) {
    std::string line = "chenglan: run-time error ";
    line += RuntimeErrorName(code);
    const char* separator = " at (";
    for (long long index : indices) {
        line += separator;
        line += std::to_string(index);
        separator = ", ";
    }
    // Indices {3, 0} give " at (3, 0)"; with no indices the line ends right after the name.
    if (indices.size() > 0) {
        line += ")";
    }
    line += "\n";
    std::fputs(line.c_str(), stderr);
}
