#pragma once
// Opt-in timing trace: when TARNWICK_TRACE names a file, one line per event is appended to it with a
// QueryPerformanceCounter time in microseconds. Without the variable every call is one test of a
// null pointer and nothing else.

namespace tarnwick::trace {

// Reads TARNWICK_TRACE once, at start-up.
void Init();
bool Enabled();
// "<microseconds> <name>"
void Event(const char* name);
// At each overlay unload: live GDI and USER objects (GetGuiResources where the platform answers it,
// our own handle counts always) and the private bytes of the process.
void UnloadCounts();

} // namespace tarnwick::trace
