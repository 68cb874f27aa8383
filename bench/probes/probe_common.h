#pragma once
// What the measuring probes share: the command line, a microsecond clock on the same counter the
// program's trace uses, a median, and a small "key=value" result file the bench driver reads. The
// probes write to a file rather than to stdout because a GUI-subsystem exe under Wine has no
// dependable standard output.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace tarnwick::probe {

inline std::vector<std::wstring> Arguments() {
    std::vector<std::wstring> args;
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv)
        return args;
    for (int i = 1; i < count; ++i)
        args.emplace_back(argv[i]);
    ::LocalFree(argv);
    return args;
}

inline long ArgumentOr(const std::vector<std::wstring>& args, std::size_t index, long fallback) {
    if (index >= args.size())
        return fallback;
    wchar_t* end = nullptr;
    long value = std::wcstol(args[index].c_str(), &end, 10);
    return end && *end == L'\0' && value > 0 ? value : fallback;
}

class Clock {
  public:
    Clock() { ::QueryPerformanceFrequency(&frequency_); }
    long long NowMicroseconds() const {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        return now.QuadPart / frequency_.QuadPart * 1000000 +
               now.QuadPart % frequency_.QuadPart * 1000000 / frequency_.QuadPart;
    }

  private:
    LARGE_INTEGER frequency_{};
};

inline long long Median(std::vector<long long> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    std::size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

// Collects "key=value" lines and writes them in one go at the end, so the driver never reads a
// half-written result. "done=1" is always the last line.
class Results {
  public:
    explicit Results(std::wstring path) : path_(std::move(path)) {}
    void Add(const char* key, long long value) {
        char line[128];
        int n = std::snprintf(line, sizeof line, "%s=%lld\n", key, value);
        if (n > 0 && n < static_cast<int>(sizeof line))
            text_ += line;
    }
    void AddSamples(const char* key, const std::vector<long long>& samples) {
        std::string line = key;
        line += "_samples=";
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (i)
                line += ',';
            line += std::to_string(samples[i]);
        }
        text_ += line + "\n";
        Add((std::string(key) + "_median").c_str(), Median(samples));
    }
    // False when the file could not be written: the probe then exits non-zero.
    bool Write() {
        text_ += "done=1\n";
        std::wstring partial = path_ + L".part";
        HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        BOOL ok = ::WriteFile(file, text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr);
        ::CloseHandle(file);
        if (!ok || written != text_.size())
            return false;
        return ::MoveFileExW(partial.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    }

  private:
    std::wstring path_;
    std::string text_;
};

// Dispatches whatever is queued, so the window system has caught up before the next sample.
inline void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Sleeps with the message queue drained before and after, so the next sample starts from the same
// quiet state as the program's own work does.
inline void Idle(long milliseconds) {
    Pump();
    if (milliseconds > 0) {
        ::Sleep(static_cast<DWORD>(milliseconds));
        Pump();
    }
}

} // namespace tarnwick::probe
