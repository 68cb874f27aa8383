#pragma once
// Where code without the trace (the core and the imaging code, which also build natively) reports
// a failed call: the program points the sink at its opt-in trace at start-up; until then, and
// natively, a report is one test of a null pointer.
namespace tarnwick {

using FailureSink = void (*)(const char* step, const char* call, unsigned long code);

// Single UI thread: set once at start-up, read on failures only.
inline FailureSink g_failureSink = nullptr;

inline void ReportFailure(const char* step, const char* call, unsigned long code) {
    if (g_failureSink)
        g_failureSink(step, call, code);
}

} // namespace tarnwick
