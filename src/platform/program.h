#pragma once
// Process-level services: routines run at program end, the end of the process, and the run-time
// error report.

#include <initializer_list>

// Runs the routine once when the program ends. Routines run in the reverse order of registration,
// so a routine registered later (stopping a worker) runs before one registered earlier (freeing
// the data that worker writes).
void RegisterExitRoutine(void (*routine)());

// Runs the registered exit routines, then ends the process with the code. Never returns.
[[noreturn]] void ExitProgram(int code);

enum class RuntimeErrorCode {
    IndexBelowOne,   // an index below 1
    IndexAboveSize,  // an index above the size of its dimension
};

// Reports a failed run-time test: one line on standard error naming the code and the indices
// involved. The program goes on; the caller leaves the failed operation undone.
void ReportRuntimeError(RuntimeErrorCode code, std::initializer_list<long long> indices);
