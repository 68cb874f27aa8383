#include "tray/snapshot_wait.h"

#include <utility>

#include "platform/trace.h"
#include "platform/trace_events.h"
#include "tray/taskbar_menu.h"

namespace tarnwick {

void SnapshotWait::Start(HWND timerWindow, std::function<void()> then) {
    Stop();
    then_ = std::move(then);
    const bool menuOpen = menus_.MenuOpen();
    fadeSeen_ = !menuOpen && menus_.MenuFadeShowing();
    // Always on the timer, fade or none: a menu just closed leaves its place to be drawn again by
    // the windows under it, and a snapshot taken as soon as the command arrives would hold the
    // menu all the same (as it does under Wine, which draws no fade).
    if (::SetTimer(timerWindow, kTimerId, kPollMs, nullptr) == 0) {
        trace::FailureLastError("tray menu", "SetTimer");
        if (menuOpen) {
            then_ = nullptr;
            return; // no capture rather than one under the menu
        }
        Run();
        return;
    }
    if (menuOpen)
        trace::Event(trace::kCaptureWaitsForMenu);
    else if (fadeSeen_)
        trace::Event(trace::kMenuFadeSeen);
    timerWindow_ = timerWindow;
    const ULONGLONG now = clock_();
    deadline_ = now + kFadeWaitMs;
    // No fade and no menu: the settle starts now.
    goneSince_ = menuOpen || fadeSeen_ ? 0 : now;
}

void SnapshotWait::Drop() {
    if (deadline_ == 0)
        return;
    Stop();
    trace::Event(trace::kWaitingCaptureDropped);
}

void SnapshotWait::Stop() {
    if (timerWindow_)
        ::KillTimer(timerWindow_, kTimerId);
    timerWindow_ = nullptr;
    deadline_ = 0;
    goneSince_ = 0;
}

void SnapshotWait::Run() {
    // Taken out first: what runs may start another wait.
    std::function<void()> then = std::move(then_);
    then_ = nullptr;
    if (then)
        then();
}

bool SnapshotWait::OnTimer(WPARAM timerId) {
    if (timerId != kTimerId)
        return false;
    if (deadline_ == 0)
        return true; // a tick already queued when the wait ended
    const ULONGLONG now = clock_();
    if (menus_.MenuOpen()) {
        // This tick runs inside a menu's loop: nothing runs until that menu has closed, and then
        // its own fade gets the whole wait.
        deadline_ = now + kFadeWaitMs;
        goneSince_ = 0;
        return true;
    }
    const bool showing = menus_.MenuFadeShowing();
    fadeSeen_ = fadeSeen_ || showing;
    if (showing)
        goneSince_ = 0;
    else if (goneSince_ == 0)
        goneSince_ = now;
    // Gone is not yet repainted: the windows under the fade draw that place again on their own
    // time, so the screen is given a moment (a few frames) before the snapshot reads it.
    const bool settled = !showing && now - goneSince_ >= kSettleMs;
    // The deadline bounds the fade itself; once it has gone, its settling time is always given.
    if (!settled && (!showing || now < deadline_))
        return true;
    if (!settled)
        trace::Event(trace::kMenuFadeWaitedOut);
    else if (fadeSeen_)
        trace::Event(trace::kMenuFadeGone);
    Stop();
    Run();
    return true;
}

} // namespace tarnwick
