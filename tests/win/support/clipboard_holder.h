#pragma once
// Another program holding the clipboard open: a thread of its own opens it for a window of its own
// (as a program would) and keeps it until told, or until a condition it polls comes true, such as
// the program under test having been refused once. Like a clipboard-history tool, it may first
// read a format from the clipboard it holds once the condition is true: for a format offered
// without data, that read waits until the owner's thread answers (WM_RENDERFORMAT).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/handles.h"

namespace tarnwick::clipboard_test {

class ClipboardHolder {
  public:
    // How long the holder keeps the clipboard at most, whatever happens.
    static constexpr DWORD kLongestHoldMs = 30000;

    // `readFirst`: the format read once `letGoWhen` is true, before letting go; 0 for none.
    explicit ClipboardHolder(std::function<bool()> letGoWhen = {}, UINT readFirst = 0)
        : letGoWhen_(std::move(letGoWhen)), readFirst_(readFirst) {
        opened_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        release_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        done_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this] { Hold(); });
        ::WaitForSingleObject(opened_.get(), 10000);
    }
    ~ClipboardHolder() { LetGo(); }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    // Answers what the holder's thread sends this one meanwhile (a read of a format offered
    // without data), so it can finish.
    void LetGo() {
        ::SetEvent(release_.get());
        HANDLE done = done_.get();
        MSG msg;
        while (::MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0)
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (thread_.joinable())
            thread_.join();
    }

    // Whether the clipboard was really held, and whether the holder let go because its condition
    // came true (rather than being told, or giving up).
    bool held() const { return held_; }
    bool letGoOnCondition() const { return letGoOnCondition_; }
    // What the read of `readFirst` gave (empty: no data), and how long it waited for it. Read
    // after LetGo.
    const std::vector<std::uint8_t>& read() const { return read_; }
    ULONGLONG readMs() const { return readMs_; }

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
                if (open && readFirst_ != 0)
                    Read();
                break;
            }
        }
        if (open)
            ::CloseClipboard();
        ::SetEvent(done_.get());
    }

    void Read() {
        const ULONGLONG asked = ::GetTickCount64();
        const HANDLE data = ::GetClipboardData(readFirst_);
        readMs_ = ::GetTickCount64() - asked;
        const void* bytes = data ? ::GlobalLock(data) : nullptr;
        if (!bytes)
            return;
        read_.resize(::GlobalSize(data));
        std::memcpy(read_.data(), bytes, read_.size());
        ::GlobalUnlock(data);
    }

    std::function<bool()> letGoWhen_;
    UINT readFirst_;
    unique_handle opened_;
    unique_handle release_;
    unique_handle done_;
    std::vector<std::uint8_t> read_;
    ULONGLONG readMs_ = 0;
    std::atomic<bool> held_ = false;
    std::atomic<bool> letGoOnCondition_ = false;
    std::thread thread_;
};

} // namespace tarnwick::clipboard_test
