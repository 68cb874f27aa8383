#pragma once
// Another program holding the clipboard open: a thread of its own opens it for a window of its own
// (as a program would) and keeps it until told, or until a condition it polls comes true, such as
// the program under test having been refused once.
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/handles.h"

namespace tarnwick::clipboard_test {

class ClipboardHolder {
  public:
    // How long the holder keeps the clipboard at most, whatever happens.
    static constexpr DWORD kLongestHoldMs = 30000;

    explicit ClipboardHolder(std::function<bool()> letGoWhen = {}) : letGoWhen_(std::move(letGoWhen)) {
        opened_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        release_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this] { Hold(); });
        ::WaitForSingleObject(opened_.get(), 10000);
    }
    ~ClipboardHolder() { LetGo(); }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    void LetGo() {
        ::SetEvent(release_.get());
        if (thread_.joinable())
            thread_.join();
    }

    // Whether the clipboard was really held, and whether the holder let go because its condition
    // came true (rather than being told, or giving up).
    bool held() const { return held_; }
    bool letGoOnCondition() const { return letGoOnCondition_; }

  private:
    void Hold() {
        unique_hwnd owner(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            ::GetModuleHandleW(nullptr), nullptr));
        const bool open = owner && ::OpenClipboard(owner.get());
        held_ = open;
        ::SetEvent(opened_.get());
        const ULONGLONG deadline = ::GetTickCount64() + kLongestHoldMs;
        while (::GetTickCount64() < deadline) {
            if (::WaitForSingleObject(release_.get(), 5) == WAIT_OBJECT_0)
                break;
            if (letGoWhen_ && letGoWhen_()) {
                letGoOnCondition_ = true;
                break;
            }
        }
        if (open)
            ::CloseClipboard();
    }

    std::function<bool()> letGoWhen_;
    unique_handle opened_;
    unique_handle release_;
    std::atomic<bool> held_ = false;
    std::atomic<bool> letGoOnCondition_ = false;
    std::thread thread_;
};

} // namespace tarnwick::clipboard_test
