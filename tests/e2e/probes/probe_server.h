// The resident form of a probe: one process for the whole life of a case's desktop, so that the
// suite's many questions start no Wine process each (every `wine probe.exe` is two: Wine's loader
// hands a Unix path to start.exe, which starts the probe).
//
// Requests come one a line on stdin: an id and the words of one command, separated by tabs. The
// answer is the command's lines on stdout, then "end ID STATUS" (STATUS the exit code the command
// would have had). The probe ends at the end of stdin.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace probe_server {

// The words of a command, each as its own argument would be.
using Command = int (*)(const std::vector<std::wstring>& words, std::string& out, std::string& errors);

inline std::wstring Wide(const std::string& utf8) {
    std::wstring wide;
    if (!utf8.empty()) {
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        wide.resize(static_cast<size_t>(n));
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    }
    return wide;
}

// Writes all of `text` in as many writes as it takes; false when the reader has gone.
inline bool WriteAll(HANDLE handle, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

// Answers requests until stdin ends. Reads with ReadFile and writes each answer whole with
// WriteFile, so no C runtime buffer holds back part of one.
inline int Serve(Command run) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    std::string pending;
    char buffer[4096];
    for (;;) {
        size_t newline;
        while ((newline = pending.find('\n')) == std::string::npos) {
            DWORD got = 0;
            if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0)
                return 0; // the suite closed the pipe: the desktop's life is over
            pending.append(buffer, got);
        }
        std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t idEnd = line.find('\t');
        const std::string id = line.substr(0, idEnd);
        std::vector<std::wstring> words;
        for (size_t start = idEnd; start != std::string::npos;) {
            const size_t tab = line.find('\t', start + 1);
            words.push_back(Wide(line.substr(start + 1, tab == std::string::npos ? tab : tab - start - 1)));
            start = tab;
        }
        std::string answer, errors;
        const int status = run(words, answer, errors);
        if (!errors.empty())
            WriteAll(err, errors);
        if (!WriteAll(out, answer + "end " + id + " " + std::to_string(status) + "\n"))
            return 1;
    }
}

} // namespace probe_server
