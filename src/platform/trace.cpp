#include "platform/trace.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

#include "core/failure_log.h"
#include "platform/handles.h"

namespace tarnwick::trace {
namespace {

struct Sink {
    unique_hfile file;
    std::wstring path;
    // The file's size as far as this process knows it (another process may append too).
    unsigned long long size = 0;
    LARGE_INTEGER frequency{};
    bool memoryAfterEvents = false;
};
Sink* g_sink = nullptr;

unique_hfile OpenTraceFile(const std::wstring& path, DWORD disposition) {
    // Opened with FILE_APPEND_DATA, so every line lands at the end even when the bench reads along,
    // and shared for deleting, so the file can be moved aside while a reader has it open.
    return unique_hfile(::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

unsigned long long FileSize(const unique_hfile& file) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file.get(), &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
}

// The full file becomes the older one and a new file begins. Should the move fail (the older file
// held open by a program that does not share it for deleting), the file starts again empty: the
// cap holds either way. Without a file the trace is off.
void StartNewFile() {
    g_sink->file.reset();
    const std::wstring older = g_sink->path + kOlderFileSuffix;
    const bool moved = ::MoveFileExW(g_sink->path.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    g_sink->file = OpenTraceFile(g_sink->path, moved ? OPEN_ALWAYS : CREATE_ALWAYS);
    g_sink->size = g_sink->file ? FileSize(g_sink->file) : 0;
    if (!g_sink->file)
        g_sink = nullptr;
}

void WriteLine(const char* text, int length) {
    // The real size is asked only when this process's count reaches the cap: other writers only
    // ever add to it.
    if (g_sink->size + static_cast<unsigned long long>(length) > kFileCap &&
        FileSize(g_sink->file) + static_cast<unsigned long long>(length) > kFileCap) {
        StartNewFile();
        if (!g_sink)
            return;
    }
    DWORD written = 0;
    ::WriteFile(g_sink->file.get(), text, static_cast<DWORD>(length), &written, nullptr);
    g_sink->size += written;
}

// snprintf's result is the length it wanted; a line cut short still ends in its newline.
void WriteFormatted(char* line, int capacity, int wanted) {
    if (wanted <= 0)
        return;
    if (wanted >= capacity) {
        wanted = capacity - 1;
        line[wanted - 1] = '\n';
    }
    WriteLine(line, wanted);
}

long long NowMicroseconds() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart / g_sink->frequency.QuadPart * 1000000 +
           now.QuadPart % g_sink->frequency.QuadPart * 1000000 / g_sink->frequency.QuadPart;
}

PROCESS_MEMORY_COUNTERS_EX Memory() {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    // Left zeroed on failure, which the reader sees as an impossible 0 rather than a plausible lie.
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                           sizeof pmc);
    return pmc;
}

unsigned long long Bytes(SIZE_T n) {
    return static_cast<unsigned long long>(n);
}

void MemoryLine() {
    PROCESS_MEMORY_COUNTERS_EX pmc = Memory();
    char line[160];
    int n =
        std::snprintf(line, sizeof line, "%lld memory private=%llu ws=%llu peak_ws=%llu\n", NowMicroseconds(),
                      Bytes(pmc.PagefileUsage), Bytes(pmc.WorkingSetSize), Bytes(pmc.PeakWorkingSetSize));
    WriteFormatted(line, sizeof line, n);
}

bool VariableSet(const wchar_t* name) {
    wchar_t value[8];
    DWORD n = ::GetEnvironmentVariableW(name, value, 8);
    return n > 0 && n < 8 && !(n == 1 && value[0] == L'0');
}

} // namespace

void Init() {
    // The program calls this once. A test may call it again after changing the variable: the earlier
    // file is closed first, and without the variable the trace is off again.
    if (g_sink) {
        g_sink->file.reset();
        g_sink = nullptr;
    }
    wchar_t path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableW(L"TARNWICK_TRACE", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    unique_hfile file = OpenTraceFile(path, OPEN_ALWAYS);
    if (!file)
        return;
    // Lives for the whole process, like the file it holds.
    static Sink sink;
    sink.size = FileSize(file);
    sink.file = std::move(file);
    sink.path = path;
    ::QueryPerformanceFrequency(&sink.frequency);
    sink.memoryAfterEvents = VariableSet(L"TARNWICK_TRACE_MEMORY");
    g_sink = &sink;
    // Earlier runs may have filled it already.
    if (sink.size >= kFileCap)
        StartNewFile();
    if (!g_sink)
        return;
    // The core and the imaging code report their failed calls through this.
    g_failureSink = &Failure;
}

bool Enabled() {
    return g_sink != nullptr;
}

void Event(const char* name) {
    if (!g_sink)
        return;
    char line[160];
    WriteFormatted(line, sizeof line, std::snprintf(line, sizeof line, "%lld %s\n", NowMicroseconds(), name));
    // The line may have ended the trace (a new file that could not be made).
    if (g_sink && g_sink->memoryAfterEvents)
        MemoryLine();
}

void UnloadCounts() {
    if (!g_sink)
        return;
    HANDLE self = ::GetCurrentProcess();
    DWORD gdi = ::GetGuiResources(self, GR_GDIOBJECTS);
    DWORD user = ::GetGuiResources(self, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX pmc = Memory();
    char line[300];
    int n =
        std::snprintf(line, sizeof line,
                      "%lld counts gdi=%lu user=%lu own_gdi=%ld own_user=%ld private=%llu own_kernel=%ld "
                      "peak_private=%llu ws=%llu peak_ws=%llu\n",
                      NowMicroseconds(), static_cast<unsigned long>(gdi), static_cast<unsigned long>(user),
                      g_liveHandles.gdi, g_liveHandles.user, Bytes(pmc.PagefileUsage), g_liveHandles.kernel,
                      Bytes(pmc.PeakPagefileUsage), Bytes(pmc.WorkingSetSize), Bytes(pmc.PeakWorkingSetSize));
    WriteFormatted(line, sizeof line, n);
}

void Failure(const char* step, const char* call, unsigned long code) {
    if (!g_sink)
        return;
    char line[200];
    WriteFormatted(line, sizeof line,
                   std::snprintf(line, sizeof line, "%lld %s: %s failed, error %lu\n", NowMicroseconds(),
                                 step, call, code));
}

void FailureLastError(const char* step, const char* call) {
    const DWORD error = ::GetLastError();
    Failure(step, call, error);
}

void FailureHr(const char* step, const char* call, long hr) {
    if (!g_sink)
        return;
    char line[200];
    WriteFormatted(line, sizeof line,
                   std::snprintf(line, sizeof line, "%lld %s: %s failed, error 0x%08lX\n", NowMicroseconds(),
                                 step, call, static_cast<unsigned long>(hr)));
}

} // namespace tarnwick::trace
