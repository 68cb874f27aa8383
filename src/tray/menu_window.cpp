#include "tray/menu_window.h"

#include "platform/trace.h"
#include "platform/trace_events.h"
#include "resource.h"

namespace tarnwick {
namespace {

constexpr wchar_t kClassName[] = L"Tarnwick.Form2";
constexpr wchar_t kCaption[] = L"Options";

} // namespace

TrayMenuWindow::TrayMenuWindow(HINSTANCE instance, ITrayHost& host, ITrayMenu& trayMenu, IApplication& app,
                               IMessageBox& messages, UserSettings& settings, CaptureFlags& state,
                               OutputOptions& options, const AutoStartKey& autostart, AboutBox& about,
                               IMenuPlatform& menuPlatform, IOverlay& overlay,
                               const SnippingToolSetting& snipping, IFolderPicker& folderPicker)
    : instance_(instance), host_(host), trayMenu_(trayMenu), app_(app), messages_(messages),
      settings_(settings), state_(state), options_(options), autostart_(autostart), about_(about),
      menuPlatform_(menuPlatform), overlay_(overlay), snipping_(snipping), folderPicker_(folderPicker) {}

TrayMenuWindow::~TrayMenuWindow() {
    Destroy();
}

bool TrayMenuWindow::Load() {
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

HMENU TrayMenuWindow::TrayMenu() const {
    if (!IsLoaded())
        return nullptr;
    return ::GetSubMenu(::GetMenu(hwnd()), 0);
}

bool TrayMenuWindow::Ticked(UINT id) const {
    HMENU menu = TrayMenu();
    return menu && (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void TrayMenuWindow::Tick(UINT id, bool ticked) {
    if (HMENU menu = TrayMenu())
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (ticked ? MF_CHECKED : MF_UNCHECKED));
}

bool TrayMenuWindow::AutoStartTicked() const {
    return Ticked(IDM_AUTOSTART);
}
void TrayMenuWindow::SetAutoStartTick(bool ticked) {
    Tick(IDM_AUTOSTART, ticked);
}

bool TrayMenuWindow::PrintScreenTicked() const {
    return Ticked(IDM_PRINTSCREEN);
}
void TrayMenuWindow::SetPrintScreenTick(bool ticked) {
    Tick(IDM_PRINTSCREEN, ticked);
}

bool TrayMenuWindow::SavePngTicked() const {
    return Ticked(IDM_SAVEPNG);
}
void TrayMenuWindow::SetSavePng(bool on) {
    Tick(IDM_SAVEPNG, on);
    options_.savePng = on;
}

bool TrayMenuWindow::NotificationsTicked() const {
    return Ticked(IDM_NOTIFICATIONS);
}
void TrayMenuWindow::SetNotifications(bool on) {
    Tick(IDM_NOTIFICATIONS, on);
    options_.notifications = on;
}

bool TrayMenuWindow::DateNamesTicked() const {
    return Ticked(IDM_DATENAMES);
}
void TrayMenuWindow::SetDateNames(bool on) {
    Tick(IDM_DATENAMES, on);
    options_.dateNames = on;
}

ModeTicks TrayMenuWindow::ModeTicksNow() const {
    return {Ticked(IDM_COPY), Ticked(IDM_PRINT), Ticked(IDM_JPG), Ticked(IDM_BOTH)};
}

void TrayMenuWindow::SetModeTicks(ModeTicks ticks) {
    Tick(IDM_COPY, ticks.copy);
    Tick(IDM_PRINT, ticks.print);
    Tick(IDM_JPG, ticks.jpg);
    Tick(IDM_BOTH, ticks.both);
}

void TrayMenuWindow::ModeClick(CaptureMode mode) {
    ModeCommand command = ModeCommandFor(mode);
    settings_.SaveMode(command.mode);
    SetModeTicks(command.ticksAfter);
    // Chosen while a capture is being delivered (from inside one of its message boxes), the mode
    // is ticked and saved for the next capture, and this one keeps its own.
    if (overlay_.IsCapturing())
        return;
    state_.SelectCaptureMode(mode);
    host_.SwitchTrayIcon(mode);
    // Unlike a press on the icon: no focus for the overlay and no nested message processing.
    OpenWhenMenuHasFaded(false);
}

void TrayMenuWindow::OpenAfterMenu(bool lastRegion) {
    // As from the key or the icon: the overlay gets the focus.
    OpenWhenMenuHasFaded(true, lastRegion ? AfterFade::CaptureLastRegion : AfterFade::OpenOverlay);
}

void TrayMenuWindow::DropWaitingCapture() {
    if (fadeDeadline_ == 0)
        return;
    StopWaiting();
    trace::Event(trace::kWaitingCaptureDropped);
}

void TrayMenuWindow::StopWaiting() {
    ::KillTimer(hwnd(), kFadeTimer);
    fadeDeadline_ = 0;
    fadeGoneSince_ = 0;
}

void TrayMenuWindow::OpenWhenMenuHasFaded(bool focus, AfterFade what) {
    // A capture asked for again replaces one still waiting, which would otherwise open a second
    // time later.
    StopWaiting();
    focusWhenOpen_ = focus;
    afterFade_ = what;
    // A timer rather than a wait here: the fade is drawn by this thread's own message processing,
    // and nothing else of the program is held up meanwhile. A menu still open (the capture was
    // asked for inside its loop) must close first: its loop would dispatch the overlay's mouse and
    // keys to the menu.
    const bool menuOpen = menuPlatform_.MenuOpen();
    if (menuOpen || menuPlatform_.MenuFadeShowing()) {
        if (::SetTimer(hwnd(), kFadeTimer, kFadePollMs, nullptr) != 0) {
            trace::Event(menuOpen ? trace::kCaptureWaitsForMenu : trace::kMenuFadeSeen);
            fadeDeadline_ = ::GetTickCount64() + kFadeWaitMs;
            return;
        }
        trace::FailureLastError("tray menu", "SetTimer");
        if (menuOpen)
            return; // no capture rather than one under the menu
    }
    RunAfterFade();
}

void TrayMenuWindow::RunAfterFade() {
    switch (afterFade_) {
    case AfterFade::OpenOverlay:
        overlay_.Open(trayMenu_, focusWhenOpen_);
        break;
    case AfterFade::CaptureLastRegion:
        // Without the overlay the snapshot is taken at once: the fade would be in it as much as in
        // the overlay's.
        host_.CaptureLastRegion(focusWhenOpen_);
        break;
    }
}

void TrayMenuWindow::OnFadeTimer() {
    if (fadeDeadline_ == 0) {
        ::KillTimer(hwnd(), kFadeTimer);
        return;
    }
    const ULONGLONG now = ::GetTickCount64();
    if (menuPlatform_.MenuOpen()) {
        // This tick runs inside a menu's loop: nothing opens until that menu has closed, and then
        // its own fade gets the whole wait.
        fadeDeadline_ = now + kFadeWaitMs;
        fadeGoneSince_ = 0;
        return;
    }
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
    StopWaiting();
    RunAfterFade();
}

void TrayMenuWindow::PrintScreenClick() {
    // The tick is the stored choice, not whether the key is ours: with the key held by another
    // program the item could otherwise never be turned off, and each click would store "on" again.
    // Turned on while the key is held elsewhere, the choice is kept and the key taken at the next
    // start if it is free by then; the message says so. The tick is set before the message, so a
    // box that lets other events run shows them the truth.
    const bool on = !PrintScreenTicked();
    settings_.Set(kPrintScreenSetting, on);
    SetPrintScreenTick(on);
    const bool ours = host_.UsePrintScreenKey(on);
    // Read now, not at start: the user may have just changed it in Windows' settings.
    if (on && !ours)
        messages_.Show(snipping_.HoldsPrintScreen() ? kMsgPrintScreenSnipping : kMsgPrintScreenInUse);
}

void TrayMenuWindow::NotificationsClick() {
    const bool on = !options_.notifications;
    settings_.Set(kNotificationsSetting, on);
    SetNotifications(on);
}

void TrayMenuWindow::DateNamesClick() {
    const bool on = !options_.dateNames;
    settings_.Set(kDateNamesSetting, on);
    SetDateNames(on);
}

void TrayMenuWindow::SaveFolderClick() {
    if (pickingFolder_)
        return;
    pickingFolder_ = true;
    // Opens at the folder captures go to now: the one stored, or the desktop.
    const IFolderPicker::Result picked = folderPicker_.PickFolder(hwnd(), options_.saveFolder);
    pickingFolder_ = false;
    switch (picked.outcome) {
    case IFolderPicker::Outcome::Chosen:
        settings_.Set(kSaveFolderSetting, picked.folder);
        options_.saveFolder = picked.folder;
        trace::Event(trace::kSaveFolderChosen);
        break;
    case IFolderPicker::Outcome::Cancelled:
        break; // the folder stays as it was
    case IFolderPicker::Outcome::Failed:
        // The picker has traced the call that failed.
        messages_.Show(kMsgFolderPickerFailed);
        break;
    }
}

void TrayMenuWindow::LastRegionClick() {
    // Chosen from inside a message box of a delivery: that capture keeps its flags, and this one
    // is not started.
    if (overlay_.IsCapturing())
        return;
    // Unlike Shift+Print Screen: an overlay opened instead gets no focus, as from the mode items.
    OpenWhenMenuHasFaded(false, AfterFade::CaptureLastRegion);
}

void TrayMenuWindow::SavePngClick() {
    const bool on = !options_.savePng;
    settings_.Set(kSavePngSetting, on);
    SetSavePng(on);
}

void TrayMenuWindow::AutoStartClick() {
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

void TrayMenuWindow::AboutClick() {
    about_.Show(hwnd());
}

void TrayMenuWindow::ExitClick() {
    host_.Unload();
    Unload();
    overlay_.Unload();
    about_.Unload();
    ::PostQuitMessage(0);
}

void TrayMenuWindow::OnCommand(UINT id) {
    switch (id) {
    case IDM_AUTOSTART:
        AutoStartClick();
        break;
    case IDM_PRINTSCREEN:
        PrintScreenClick();
        break;
    case IDM_SAVEPNG:
        SavePngClick();
        break;
    case IDM_NOTIFICATIONS:
        NotificationsClick();
        break;
    case IDM_SAVEFOLDER:
        SaveFolderClick();
        break;
    case IDM_DATENAMES:
        DateNamesClick();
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
    case IDM_BOTH:
        ModeClick(CaptureMode::Both);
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

LRESULT TrayMenuWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // Menu commands only (notification code 0); TrayMenuWindow has no controls.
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
