#pragma once
// The program's trace written to a file for the length of a test, so the test can read which lines
// the code under it left.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/handles.h"
#include "platform/trace.h"

namespace tarnwick::trace_test {

// The program's trace written to a file while the object lives (TARNWICK_TRACE, read by
// trace::Init), and off again afterwards.
class TraceToFile {
  public:
    explicit TraceToFile(std::wstring path) : path_(std::move(path)) {
        ::SetEnvironmentVariableW(L"TARNWICK_TRACE", path_.c_str());
        trace::Init();
    }
    ~TraceToFile() {
        ::SetEnvironmentVariableW(L"TARNWICK_TRACE", nullptr);
        trace::Init();
    }
    TraceToFile(const TraceToFile&) = delete;
    TraceToFile& operator=(const TraceToFile&) = delete;

    // What the trace holds so far; the program keeps the file open for writing meanwhile.
    std::string Text() const {
        unique_hfile file(::CreateFileW(path_.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string text;
        if (!file)
            return text;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        return text;
    }
    bool Holds(std::string_view what) const { return Text().find(what) != std::string::npos; }
    std::size_t Count(std::string_view what) const {
        const std::string text = Text();
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

  private:
    std::wstring path_;
};

} // namespace tarnwick::trace_test
