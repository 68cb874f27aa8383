#include "tray/tray_icon.h"

#include "platform/dpi.h"
#include "platform/trace.h"

namespace tarnwick {

TrayIcon::TrayIcon(HINSTANCE instance, ITrayIconShell& shell) : shell_(shell), icons_(instance) {}

TrayIcon::~TrayIcon() {
    Delete();
}

void TrayIcon::Attach(HWND owner, HWND messageWindow) {
    owner_ = owner;
    messageWindow_ = messageWindow;
    mode_ = CaptureMode::Jpg;
    added_ = false;
    shownIcon_ = nullptr;
    retriesLeft_ = 0;
    taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // A program started elevated would not hear the shell's restart from an ordinary one.
    if (!::ChangeWindowMessageFilterEx(messageWindow_, taskbarCreated_, MSGFLT_ALLOW, nullptr))
        trace::FailureLastError("tray icon", "ChangeWindowMessageFilterEx");
    // Without the icons the icon is added empty, which the shell shows as a blank place that still
    // answers the mouse.
    Reload(WindowDpi(messageWindow_));
}

void TrayIcon::Add() {
    if (!owner_)
        return;
    added_ = true;
    const HICON icon = CurrentIcon();
    Shown(shell_.Notify(NIM_ADD, CurrentRecord()) ? icon : nullptr, true);
    if (shownIcon_) {
        StopRetries();
        return;
    }
    // Refused: at logon the shell is often not ready yet, and its "TaskbarCreated" may have gone
    // out before the window existed. Without the icon the program could not be reached at all
    // while its single-instance rule blocks a restart, so it keeps asking for a while.
    if (retriesLeft_ == 0) {
        retriesLeft_ = kRetries;
        if (!::SetTimer(messageWindow_, kRetryTimer, kRetryMs, nullptr))
            trace::FailureLastError("tray icon", "SetTimer");
    }
}

void TrayIcon::Retry() {
    if (shownIcon_ || retriesLeft_ <= 0) {
        StopRetries();
        return;
    }
    --retriesLeft_;
    const HICON icon = CurrentIcon();
    // An add that timed out may still have reached the tray; then only a modify is accepted.
    if (shell_.Notify(NIM_ADD, CurrentRecord()))
        Shown(icon, true);
    else if (shell_.Notify(NIM_MODIFY, CurrentRecord()))
        Shown(icon, false);
    if (shownIcon_ || retriesLeft_ == 0)
        StopRetries();
}

void TrayIcon::StopRetries() {
    retriesLeft_ = 0;
    if (messageWindow_)
        ::KillTimer(messageWindow_, kRetryTimer);
}

void TrayIcon::Modify() {
    const HICON icon = CurrentIcon();
    Shown(shell_.Notify(NIM_MODIFY, CurrentRecord()) ? icon : nullptr, false);
}

void TrayIcon::ShowStandIn(HICON icon, std::wstring_view tip) {
    standIn_ = icon;
    standInTip_ = tip;
    if (owner_ && added_ && icon)
        Modify();
}

void TrayIcon::EndStandIn() {
    if (!standIn_)
        return;
    standIn_ = nullptr;
    standInTip_.clear();
    if (owner_ && added_)
        Modify();
}

void TrayIcon::Shown(HICON icon, bool byAdd) {
    const bool wasAway = shownIcon_ == nullptr;
    shownIcon_ = icon;
    // Refused, the layout stays the older one, which the callback's decoding reads as well: the
    // icon still works, only its balloons' clicks go unheard.
    if (icon && (byAdd || wasAway))
        (void)shell_.Notify(NIM_SETVERSION, MakeTrayVersionRecord(owner_));
}

bool TrayIcon::ShowBalloon(std::wstring_view title, std::wstring_view text) {
    if (!owner_ || !shownIcon_)
        return false;
    return shell_.Notify(NIM_MODIFY, MakeTrayBalloonRecord(owner_, title, text));
}

void TrayIcon::WithdrawBalloon() {
    if (!owner_ || !shownIcon_)
        return;
    (void)shell_.Notify(NIM_MODIFY, MakeTrayBalloonWithdrawRecord(owner_));
}

bool TrayIcon::HideTip() {
    if (!owner_ || !shownIcon_)
        return false;
    return shell_.PopTip();
}

void TrayIcon::Switch(CaptureMode mode) {
    if (!owner_)
        return;
    mode_ = mode;
    if (!added_)
        return; // the add brings this mode's icon
    // The shell is asked only when the icon changes. A modify is a round trip to the shell's
    // process that the capture would wait for, and repeated captures in one mode, the common case,
    // would make it for nothing. A refused modify is tried again at the next switch.
    if (CurrentIcon() == shownIcon_)
        return;
    Modify();
}

void TrayIcon::Reload(UINT dpi) {
    // An unchanged size needs nothing: reloading it anyway would only swap the handles under the
    // one the shell was last given.
    if (TrayIcons::SmallIconSize(dpi) == icons_.size())
        return;
    if (!icons_.Reload(dpi))
        return; // the icons in use stay; the failed load is traced
    // The old handles are gone with the reload: the shell gets the new one at once. It keeps its
    // own copy of whatever it was given, so the icon it shows meanwhile is still whole.
    if (shownIcon_)
        Modify();
}

void TrayIcon::Delete() {
    if (!owner_)
        return;
    StopRetries();
    if (added_)
        (void)shell_.Notify(NIM_DELETE, MakeTrayDeleteRecord(owner_));
    owner_ = nullptr;
    messageWindow_ = nullptr;
    added_ = false;
    shownIcon_ = nullptr;
    standIn_ = nullptr;
    standInTip_.clear();
}

bool TrayIcon::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM) {
    if (!owner_)
        return false;
    if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
        // A restarted shell has forgotten every icon, and may sit on a monitor of another DPI.
        Reload(WindowDpi(messageWindow_));
        Add();
        return true;
    }
    switch (msg) {
    case WM_TIMER:
        if (wParam != kRetryTimer)
            return false;
        Retry();
        return true;
    case WM_DPICHANGED:
        // The message window is hidden, so the suggested rectangle means nothing; the icons follow
        // the new DPI.
        Reload(LOWORD(wParam));
        return true;
    case WM_DISPLAYCHANGE:
        Reload(WindowDpi(messageWindow_));
        return false;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETICONMETRICS || wParam == SPI_SETNONCLIENTMETRICS)
            Reload(WindowDpi(messageWindow_));
        return false;
    default:
        return false;
    }
}

} // namespace tarnwick
