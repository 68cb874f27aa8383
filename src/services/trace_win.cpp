/*
 * Appends timestamped lines of text to a file chosen through the environment. Init opens the file,
 * fills the sink and sets g_sink last. Event and UnloadCounts each build one line in a stack
 * buffer and hand it to WriteLine. Both helpers use g_sink unchecked, so a caller tests it first.
 */
#include "services/trace.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>

#include "platform/handles.h"

namespace tarnwick::trace {
namespace {

struct Sink {
    HANDLE file = INVALID_HANDLE_VALUE;
    LARGE_INTEGER frequency{};
};
Sink* g_sink = nullptr;

void WriteLine(const char* text, int length) {
    DWORD written = 0;
    // Opened with FILE_APPEND_DATA, so every line lands at the end even when the bench reads along.
    ::WriteFile(g_sink->file, text, static_cast<DWORD>(length), &written, nullptr);
}

long long NowMicroseconds() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // Whole seconds and the remainder are scaled apart, so a large counter does not overflow when
    // multiplied by 1000000. At 10000000 ticks a second, 25000000 ticks give 2000000 + 500000
    // microseconds.
    return now.QuadPart / g_sink->frequency.QuadPart * 1000000 +
           now.QuadPart % g_sink->frequency.QuadPart * 1000000 / g_sink->frequency.QuadPart;
}

} // namespace

void Init() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableW(L"TARNWICK_TRACE", path, MAX_PATH);
    // Zero means unset or empty; MAX_PATH or more means the path did not fit and the buffer is
    // unusable. Tracing then stays off.
    if (n == 0 || n >= MAX_PATH)
        return;
    HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // Lives for the whole process, like the file handle it holds.
    static Sink sink;
    sink.file = file;
    ::QueryPerformanceFrequency(&sink.frequency);
    g_sink = &sink;
}

bool Enabled() { return g_sink != nullptr; }

void Event(const char* name) {
    if (!g_sink)
        return;
    char line[160];
    int n = std::snprintf(line, sizeof line, "%lld %s\n", NowMicroseconds(), name);
    // snprintf returns the length the whole text needs, so a longer line is cut to the 159
    // characters the buffer really holds.
    if (n > 0)
        WriteLine(line, n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1);
}

void UnloadCounts() {
    if (!g_sink)
        return;
    HANDLE self = ::GetCurrentProcess();
    DWORD gdi = ::GetGuiResources(self, GR_GDIOBJECTS);
    DWORD user = ::GetGuiResources(self, GR_USEROBJECTS);
    // Zeroed first, so a failed query prints private=0.
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    ::GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    char line[200];
    int n = std::snprintf(line, sizeof line, "%lld counts gdi=%lu user=%lu own_gdi=%ld own_user=%ld private=%llu\n",
                          NowMicroseconds(), static_cast<unsigned long>(gdi), static_cast<unsigned long>(user),
                          g_liveHandles.gdi, g_liveHandles.user,
                          static_cast<unsigned long long>(pmc.PrivateUsage));
    if (n > 0)
        WriteLine(line, n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1);
}

} // namespace tarnwick::trace
