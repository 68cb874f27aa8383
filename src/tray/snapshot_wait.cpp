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
    if (menuOpen || menus_.MenuFadeShowing()) {
        if (::SetTimer(timerWindow, kTimerId, kPollMs, nullptr) != 0) {
            trace::Event(menuOpen ? trace::kCaptureWaitsForMenu : trace::kMenuFadeSeen);
            timerWindow_ = timerWindow;
            deadline_ = clock_() + kFadeWaitMs;
            return;
        }
        trace::FailureLastError("tray menu", "SetTimer");
        if (menuOpen) {
            then_ = nullptr;
            return;
        }
    }
    Run();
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
    trace::Event(settled ? trace::kMenuFadeGone : trace::kMenuFadeWaitedOut);
    Stop();
    Run();
    return true;
}

} // namespace tarnwick
