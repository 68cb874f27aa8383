#pragma once
// CaptureCountdown: a capture asked for in a few seconds ("Capture in 3 Seconds", Ctrl+Print
// Screen), once. Meanwhile the tray icon shows the seconds left and its tip says "Capturing in 3 s";
// nothing of the program takes the focus, so the user can open a menu or bring up a tooltip of
// another program, which the snapshot at zero then holds. The seconds run on a timer of the window
// given (core/countdown.h keeps the arithmetic).
#include <windows.h>

#include <functional>
#include <utility>

#include "core/countdown.h"
#include "platform/handles.h"

namespace tarnwick {

class TrayIcon;

class CaptureCountdown {
  public:
    static constexpr UINT_PTR kTimerId = 3;

    // Milliseconds since some fixed moment; tests pass their own clock.
    using Clock = std::function<ULONGLONG()>;

    // `icon` shows the seconds in place of the mode's icon.
    explicit CaptureCountdown(
        TrayIcon& icon, Clock clock = [] { return ::GetTickCount64(); })
        : icon_(icon), clock_(std::move(clock)) {}
    ~CaptureCountdown() { Cancel(); }
    CaptureCountdown(const CaptureCountdown&) = delete;
    CaptureCountdown& operator=(const CaptureCountdown&) = delete;

    // Counts `seconds` down on the timer of `timerWindow` and then runs `atZero`, once, with the
    // mode's icon back. Asked for while one runs, it starts again from `seconds`: one countdown,
    // never two captures. Without a timer it captures at once rather than never.
    void Start(HWND timerWindow, int seconds, std::function<void()> atZero);
    // Stops it (`atZero` never runs) and shows the mode's icon again; nothing when none runs.
    void Cancel();
    bool Running() const { return countdown_.Running(); }
    // The number the icon shows now; 0 when none runs.
    int Shown() const { return shown_; }

    // The timer window's WM_TIMER: true when it was this countdown's.
    bool OnTimer(WPARAM timerId);

  private:
    void ShowSecondsLeft();
    void ArmTimer();
    void Stop();

    TrayIcon& icon_;
    Clock clock_;
    Countdown countdown_;
    HWND timerWindow_ = nullptr;
    std::function<void()> atZero_;
    // The icon the shell shows while counting; kept until the next one replaces it.
    unique_hicon digits_;
    int shown_ = 0;
    int shownAtSize_ = 0;
};

} // namespace tarnwick
