#pragma once
// The tray icon, from its add to its delete: which mode's icon it shows, whether the shell holds
// it, the retries while the shell refuses it, its return after a shell restart, its icons at the
// current DPI, and the balloons it shows. Every call to the shell goes through ITrayIconShell, so
// tests see each record.
//
// Two windows serve it: the owner (TrayCallbackWindow), which the records name and the shell sends the
// icon's notifications to, and a top-level window (TrayWindow), which carries the retry timer and hears
// the shell's "TaskbarCreated" broadcast and the display changes; that window hands those
// messages to OnWindowMessage.
#include <windows.h>

#include <string>
#include <string_view>

#include "core/capture_mode.h"
#include "tray/tray_icon_shell.h"
#include "tray/tray_icons.h"

namespace tarnwick {

class TrayIcon {
  public:
    // `shell` takes every add, modify and delete; the mode icons are loaded from `instance`.
    TrayIcon(HINSTANCE instance, ITrayIconShell& shell);
    // Removes the icon if it is still in the tray.
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // While the icon is not in the tray (a shell not ready at logon refuses it), it is asked for
    // again on this timer of the message window, every kRetryMs for the first kRetries tries, as
    // well as whenever the shell announces itself with "TaskbarCreated".
    static constexpr UINT_PTR kRetryTimer = 1;
    static constexpr UINT kRetryMs = 2000;
    static constexpr int kRetries = 150; // five minutes

    // Binds the icon to its two windows and loads the mode icons at the message window's DPI. The
    // mode starts as jpg, whatever was saved: the program's own icon is the first one shown.
    void Attach(HWND owner, HWND messageWindow);
    // NIM_ADD with the current mode's icon; a refusal starts the retries. Every add the shell takes
    // is followed by NIM_SETVERSION to the current callback layout (see TrayCallbackEvent).
    void Add();
    // The mode's icon to the shell (NIM_MODIFY), when the tray does not show it already. Before
    // the first Add only the mode is kept; before Attach and after Delete, nothing.
    void Switch(CaptureMode mode);
    // An icon and tip shown in place of the mode's (the countdown's seconds) until EndStandIn; the
    // caller keeps `icon` alive meanwhile. A refused modify is tried again with the next one.
    void ShowStandIn(HICON icon, std::wstring_view tip);
    // The mode's icon and the program's tip again.
    void EndStandIn();
    // The edge in pixels the icons are drawn at now (the small-icon size of the current DPI).
    int IconSize() const { return icons_.size(); }
    // A balloon above the icon (MakeTrayBalloonRecord); false when the icon is not in the tray, or
    // the shell refused it. The icon itself stays as it is.
    [[nodiscard]] bool ShowBalloon(std::wstring_view title, std::wstring_view text);
    // Takes the balloon away again, shown or still waiting to be shown; nothing when the icon is
    // not in the tray.
    void WithdrawBalloon();
    // Takes down the shell's tip over the tray, which shows our icon's name while the pointer rests
    // on it; true when one was showing.
    bool HideTip();
    // NIM_DELETE naming the window the icon was added with; stops the retries and lets go of both
    // windows. Nothing when the icon was never added.
    void Delete();

    // The message window's messages: the retry timer, "TaskbarCreated", WM_DPICHANGED,
    // WM_DISPLAYCHANGE and WM_SETTINGCHANGE. True when the message was the icon's alone and the
    // window answers 0; false when it goes on to the window's default handling (for the display
    // and setting changes, also after the icon has followed them).
    bool OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    // The icon of each mode: for jpg the program's own icon, the monitor alone; for copy, print and
    // both the monitor with a clipboard, with a printer, with a clipboard and a disk; at the
    // small-icon size of the current DPI.
    HICON ModeIcon(CaptureMode mode) const { return icons_.ForMode(mode); }
    CaptureMode mode() const { return mode_; }
    // Whether the shell took the icon at the last add or modify.
    bool InTray() const { return shownIcon_ != nullptr; }
    HWND owner() const { return owner_; }

  private:
    // The icons at `dpi`'s small-icon size when it differs from theirs, and the new handle to the
    // shell when it shows the icon.
    void Reload(UINT dpi);
    // NIM_MODIFY with the current icon (the stand-in's, or the mode's); records what the shell now
    // shows.
    void Modify();
    HICON CurrentIcon() const { return standIn_ ? standIn_ : ModeIcon(mode_); }
    NOTIFYICONDATAW CurrentRecord() const {
        return standIn_ ? MakeTrayIconRecord(owner_, standIn_, standInTip_)
                        : MakeTrayIconRecord(owner_, ModeIcon(mode_));
    }
    // Records the icon the shell now shows (null: refused). The shell keeps the callback layout
    // with the icon, so an icon it has just made gets it: after an add, and after a modify that
    // finds an icon whose add looked refused (it timed out, yet arrived).
    void Shown(HICON icon, bool byAdd);
    void Retry();
    void StopRetries();

    ITrayIconShell& shell_;
    TrayIcons icons_;
    HWND owner_ = nullptr;
    HWND messageWindow_ = nullptr;
    UINT taskbarCreated_ = 0;
    // The mode last switched to, whose icon goes to the shell again when it restarts or the DPI
    // changes (a reload replaces the handles, so no handle is kept for this).
    CaptureMode mode_ = CaptureMode::Jpg;
    // Whether an add was asked for since Attach: what Delete has to take back.
    bool added_ = false;
    // The icon and tip shown in place of the mode's; null when none.
    HICON standIn_ = nullptr;
    std::wstring standInTip_;
    // The icon the shell last accepted; null when it refused.
    HICON shownIcon_ = nullptr;
    int retriesLeft_ = 0;
};

} // namespace tarnwick
