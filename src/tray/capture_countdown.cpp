#include "tray/capture_countdown.h"

#include "platform/trace.h"
#include "platform/trace_events.h"
#include "tray/countdown_icon.h"
#include "tray/tray_icon.h"

namespace tarnwick {

void CaptureCountdown::Start(HWND timerWindow, int seconds, std::function<void()> atZero) {
    timerWindow_ = timerWindow;
    atZero_ = std::move(atZero);
    countdown_.Start(seconds, clock_());
    trace::Event(trace::kCountdownStarted);
    ShowSecondsLeft();
    ArmTimer();
}

void CaptureCountdown::ArmTimer() {
    const ULONGLONG wait = countdown_.MsUntilNextChange(clock_());
    if (::SetTimer(timerWindow_, kTimerId, static_cast<UINT>(wait > 0 ? wait : 1), nullptr) != 0)
        return;
    trace::FailureLastError("countdown", "SetTimer");
    // No timer, no countdown: the capture the user asked for comes at once rather than never.
    auto then = std::move(atZero_);
    Stop();
    if (then)
        then();
}

void CaptureCountdown::ShowSecondsLeft() {
    const int left = countdown_.SecondsLeft(clock_());
    const int size = icon_.IconSize();
    // Drawn again when the number or the icon's size (a DPI change) differs from what is shown.
    if (left == shown_ && size == shownAtSize_)
        return;
    unique_hicon next = MakeCountdownIcon(size, CountdownDigits(left));
    if (next) {
        icon_.ShowStandIn(next.get(), CountdownTip(left));
        digits_ = std::move(next); // the one the shell had before goes only now
    }
    shown_ = left;
    shownAtSize_ = size;
    trace::Event(trace::kCountdownIconShown);
}

void CaptureCountdown::Stop() {
    if (timerWindow_)
        ::KillTimer(timerWindow_, kTimerId);
    countdown_.Cancel();
    icon_.EndStandIn();
    digits_.reset();
    shown_ = 0;
    shownAtSize_ = 0;
}

void CaptureCountdown::Cancel() {
    if (!countdown_.Running())
        return;
    Stop();
    atZero_ = nullptr;
    trace::Event(trace::kCountdownCancelled);
}

bool CaptureCountdown::OnTimer(WPARAM timerId) {
    if (timerId != kTimerId)
        return false;
    if (!countdown_.Running()) {
        ::KillTimer(timerWindow_, kTimerId);
        return true;
    }
    if (!countdown_.Due(clock_())) {
        ShowSecondsLeft();
        ArmTimer();
        return true;
    }
    // The mode's icon is back before the capture: the overlay's snapshot shows the tray as usual.
    auto then = std::move(atZero_);
    Stop();
    if (then)
        then();
    return true;
}

} // namespace tarnwick
