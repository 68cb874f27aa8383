#include "tray/menu_window.h"

#include "core/delivery_notice.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "resource.h"

namespace tarnwick {
namespace {

constexpr wchar_t kClassName[] = L"Tarnwick.Form2";
constexpr wchar_t kCaption[] = L"Options";

} // namespace

Form2::Form2(HINSTANCE instance, ITrayHost& host, ITrayMenu& trayMenu, IApplication& app,
             IMessageBox& messages, RegistrySettingsStore& settings, ShowInTray& state,
             const AutoStartKey& autostart, FrmAbout& about, IMenuPlatform& menuPlatform, IOverlay& overlay,
             OutputOptions& options, const SnippingToolSetting& snipping)
    : instance_(instance), host_(host), trayMenu_(trayMenu), app_(app), messages_(messages),
      settings_(settings), state_(state), autostart_(autostart), about_(about), menuPlatform_(menuPlatform),
      overlay_(overlay), options_(options), snipping_(snipping) {}

Form2::~Form2() {
    Destroy();
}

bool Form2::Load() {
    if (IsLoaded())
        return true;
    if (!RegisterWindowClass(instance_, kClassName, 0, ::LoadCursorW(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr))
        return false;
    // A menu given to CreateWindowEx belongs to the window and is destroyed with it.
    HMENU menuBar = ::LoadMenuW(instance_, MAKEINTRESOURCEW(IDR_TRAYMENU));
    if (!menuBar)
        return false;
    if (!CreateWindowObject(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                            240, nullptr, menuBar, instance_)) {
        ::DestroyMenu(menuBar);
        return false;
    }
    return true;
}

HMENU Form2::TrayMenu() const {
    if (!IsLoaded())
        return nullptr;
    return ::GetSubMenu(::GetMenu(hwnd()), 0);
}

bool Form2::Ticked(UINT id) const {
    HMENU menu = TrayMenu();
    return menu && (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Form2::Tick(UINT id, bool ticked) {
    if (HMENU menu = TrayMenu())
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (ticked ? MF_CHECKED : MF_UNCHECKED));
}

bool Form2::AutoStartTicked() const {
    return Ticked(IDM_AUTOSTART);
}
void Form2::SetAutoStartTick(bool ticked) {
    Tick(IDM_AUTOSTART, ticked);
}

bool Form2::PrintScreenTicked() const {
    return Ticked(IDM_PRINTSCREEN);
}
void Form2::SetPrintScreenTick(bool ticked) {
    Tick(IDM_PRINTSCREEN, ticked);
}

bool Form2::NotificationsTicked() const {
    return Ticked(IDM_NOTIFICATIONS);
}
void Form2::RestoreNotifications(bool on) {
    Tick(IDM_NOTIFICATIONS, on);
    options_.notifications = on;
}

ModeTicks Form2::ModeTicksNow() const {
    return {Ticked(IDM_COPY), Ticked(IDM_PRINT), Ticked(IDM_JPG)};
}

void Form2::SetModeTicks(ModeTicks ticks) {
    Tick(IDM_COPY, ticks.copy);
    Tick(IDM_PRINT, ticks.print);
    Tick(IDM_JPG, ticks.jpg);
}

void Form2::ModeClick(CaptureMode mode) {
    ModeCommand command = ModeCommandFor(mode);
    settings_.Save(app_.Title(), kSettingSection, kSettingKey, command.savedText);
    SetModeTicks(command.ticksAfter);
    // Chosen while a capture is being delivered (from inside one of its message boxes), the mode
    // is ticked and saved for the next capture, and this one keeps its own.
    if (overlay_.IsCapturing())
        return;
    state_.SelectCaptureMode(mode);
    host_.SwitchTrayIcon(mode);
    OpenWhenMenuHasFaded();
}

void Form2::OpenWhenMenuHasFaded(AfterFade what) {
    // A timer rather than a wait here: the fade is drawn by this thread's own message processing,
    // and nothing else of the program is held up meanwhile. A second command while one waits
    // replaces it: the user chose again.
    afterFade_ = what;
    if (menuPlatform_.MenuFadeShowing() && ::SetTimer(hwnd(), kFadeTimer, kFadePollMs, nullptr) != 0) {
        trace::Event(trace::kMenuFadeSeen);
        fadeDeadline_ = ::GetTickCount64() + kFadeWaitMs;
        return;
    }
    RunAfterFade(what);
}

void Form2::RunAfterFade(AfterFade what) {
    switch (what) {
    case AfterFade::OpenOverlay:
        // Unlike a press on the icon: no focus for the overlay and no nested message processing.
        overlay_.Open(trayMenu_, false);
        break;
    case AfterFade::CaptureLastRegion:
        // The snapshot is taken straight away: the fade would be in it as much as in the overlay's.
        host_.CaptureLastRegion(true);
        break;
    }
}

void Form2::OnFadeTimer() {
    if (fadeDeadline_ == 0) {
        ::KillTimer(hwnd(), kFadeTimer);
        return;
    }
    const ULONGLONG now = ::GetTickCount64();
    const bool showing = menuPlatform_.MenuFadeShowing();
    if (showing)
        fadeGoneSince_ = 0;
    else if (fadeGoneSince_ == 0)
        fadeGoneSince_ = now;
    // Gone is not yet repainted: the windows under the fade draw that place again on their own
    // time, so the screen is given a moment (a few frames) before the snapshot reads it.
    const bool settled = !showing && now - fadeGoneSince_ >= kFadeSettleMs;
    // The deadline bounds the fade itself; once it has gone, its settling time is always given.
    if (!settled && (!showing || now < fadeDeadline_))
        return;
    trace::Event(settled ? trace::kMenuFadeGone : trace::kMenuFadeWaitedOut);
    ::KillTimer(hwnd(), kFadeTimer);
    fadeDeadline_ = 0;
    fadeGoneSince_ = 0;
    RunAfterFade(afterFade_);
}

void Form2::PrintScreenClick() {
    // The choice is kept whatever happens now: turned on while another program holds the key, it
    // takes the key at the next start if it is free by then.
    const bool on = !PrintScreenTicked();
    settings_.Save(app_.Title(), kSettingSection, kPrintScreenSettingKey,
                   on ? kPrintScreenOn : kPrintScreenOff);
    const bool ours = host_.UsePrintScreenKey(on);
    SetPrintScreenTick(ours);
    // Read now, not at start: the user may have just changed it in Windows' settings.
    if (on && !ours)
        messages_.Show(snipping_.HoldsPrintScreen() ? kMsgPrintScreenSnipping : kMsgPrintScreenInUse);
}

void Form2::NotificationsClick() {
    const bool on = !NotificationsTicked();
    settings_.Save(app_.Title(), kSettingSection, kNotificationsSettingKey,
                   on ? kNotificationsOn : kNotificationsOff);
    RestoreNotifications(on);
}

void Form2::LastRegionClick() {
    // Chosen from inside a message box of a delivery: that capture keeps its flags, and this one
    // is not started.
    if (overlay_.IsCapturing())
        return;
    OpenWhenMenuHasFaded(AfterFade::CaptureLastRegion);
}

void Form2::AutoStartClick() {
    // The tick shows what the registry holds afterwards, and it is set before any message, so a
    // box that lets other events run shows them the truth.
    if (!AutoStartTicked()) {
        if (autostart_.Store(AutoStartData(app_.Path(), app_.EXEName())) ==
            AutoStartKey::StoreResult::Stored) {
            SetAutoStartTick(true);
        } else {
            messages_.Show(kMsgAutoStartNotStored);
        }
        return;
    }
    switch (autostart_.Remove()) {
    case AutoStartKey::RemoveResult::Removed:
        SetAutoStartTick(false);
        break;
    case AutoStartKey::RemoveResult::KeyMissing:
        // Nothing stored anywhere: AutoStart is off, as the tick now says.
        SetAutoStartTick(false);
        messages_.Show(kMsgNoKey);
        break;
    case AutoStartKey::RemoveResult::ValueMissing:
        SetAutoStartTick(false);
        messages_.Show(kMsgNoValue);
        break;
    case AutoStartKey::RemoveResult::NotRemoved:
        messages_.Show(kMsgAutoStartNotRemoved);
        break;
    }
}

void Form2::AboutClick() {
    about_.Show(hwnd());
}

void Form2::ExitClick() {
    host_.Unload();
    Unload();
    overlay_.Unload();
    about_.Unload();
    ::PostQuitMessage(0);
}

void Form2::OnCommand(UINT id) {
    switch (id) {
    case IDM_AUTOSTART:
        AutoStartClick();
        break;
    case IDM_PRINTSCREEN:
        PrintScreenClick();
        break;
    case IDM_NOTIFICATIONS:
        NotificationsClick();
        break;
    case IDM_LASTREGION:
        LastRegionClick();
        break;
    case IDM_COPY:
        ModeClick(CaptureMode::Copy);
        break;
    case IDM_JPG:
        ModeClick(CaptureMode::Jpg);
        break;
    case IDM_PRINT:
        ModeClick(CaptureMode::Print);
        break;
    case IDM_ABOUT:
        AboutClick();
        break;
    case IDM_EXIT:
        ExitClick();
        break;
    default:
        break;
    }
}

LRESULT Form2::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // Menu commands only (notification code 0); Form2 has no controls.
        if (HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kFadeTimer) {
            OnFadeTimer();
            return 0;
        }
        break;
    case WM_CLOSE:
        ExitClick();
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
