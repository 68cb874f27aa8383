#pragma once
// Opt-in timing trace: when TARNWICK_TRACE names a file, one line per event is appended to it with a
// QueryPerformanceCounter time in microseconds. Without the variable every call is one test of a
// null pointer and nothing else.
//
// Lines, each "<microseconds> " followed by:
//   <event name>
//   memory private=<bytes> ws=<bytes> peak_ws=<bytes>
//       after every event, only when TARNWICK_TRACE_MEMORY is also set (it costs a process query)
//   counts gdi=<n> user=<n> own_gdi=<n> own_user=<n> private=<bytes> own_kernel=<n>
//          peak_private=<bytes> ws=<bytes> peak_ws=<bytes>
//       (one line) at each overlay unload. Fields are only ever added at the end.
//   <step>: <call> failed, error <code>
//       for every failure on a path the user sees (a message box, or a capture that did not reach
//       its place); <code> is the GetLastError value or the call's own status in decimal, or an
//       HRESULT as 0x%08X. Example: "print: StartDocW failed, error 1801".
//
// The file is capped at kFileCap bytes, across runs too: a line that would take it past the cap
// first moves it aside to the same name with ".old" appended (replacing the one there) and starts
// a new file, so at most twice the cap is ever kept, the newest lines always.
//
// "private" is the commit charge (PagefileUsage, the same number as PrivateUsage on Windows; Wine
// leaves PrivateUsage at 0 and fills only PagefileUsage). Wine also reports the current commit
// charge as its peak, while its peak working set is real, so both peaks are written.

namespace tarnwick::trace {

inline constexpr unsigned long long kFileCap = 4ull * 1024 * 1024;
// What the older file is called: the trace file's name with this appended.
inline constexpr wchar_t kOlderFileSuffix[] = L".old";

// Reads TARNWICK_TRACE (and TARNWICK_TRACE_MEMORY) once, at start-up.
void Init();
bool Enabled();
void Event(const char* name);
// At each overlay unload: live GDI and USER objects (GetGuiResources where the platform answers it,
// our own handle counts always) and the memory of the process.
void UnloadCounts();

// A failed call on a user-visible path: which step, which call, and its error code.
void Failure(const char* step, const char* call, unsigned long code);
// The same with GetLastError(), read before anything else can change it.
void FailureLastError(const char* step, const char* call);
// The same with an HRESULT.
void FailureHr(const char* step, const char* call, long hr);

} // namespace tarnwick::trace
