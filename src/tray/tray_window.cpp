#include "tray/tray_window.h"

#include "core/tray_logic.h"
#include "resource.h"
#include "platform/dpi.h"
#include "platform/trace.h"

namespace tarnwick {
namespace {

constexpr wchar_t kClassName[] = L"Tarnwick.Form1";
constexpr wchar_t kCaption[] = L"Tarnwick!";
constexpr wchar_t kMsgOneInstance[] = L"Only One Instance of this program is allowed!!";
constexpr wchar_t kMsgNoRunKey[] = L"Unable to find Software\\Microsoft\\Windows\\CurrentVersion\\Run key";

HICON LoadSharedIcon(HINSTANCE instance, int id, int cx, int cy) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
}

} // namespace

Form1::Form1(HINSTANCE instance, IApplication& app, IMessageBox& messages, RegistrySettingsStore& settings,
             ShowInTray& state, const AutoStartKey& autostart, FrmAbout& about, TrayIcons& icons,
             ITrayIconShell& trayShell, IMenuPlatform& menuPlatform, IOverlay& overlay)
    : instance_(instance), app_(app), messages_(messages), settings_(settings), state_(state),
      autostart_(autostart), trayShell_(trayShell), menuPlatform_(menuPlatform), overlay_(overlay),
      icons_(icons), form2_(instance, *this, app, messages, settings, state, autostart, about, menuPlatform, overlay),
      picture1_(*this) {}

Form1::~Form1() {
    Destroy();
}

bool Form1::CreateWindows() {
    HINSTANCE instance = instance_;
    bigIcon_ =
        LoadSharedIcon(instance, IDI_TARNWICK, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    smallIcon_ =
        LoadSharedIcon(instance, IDI_TARNWICK, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
    // LTGRAY_BRUSH is RGB(192, 192, 192), and a stock brush outlives every registration.
    if (!RegisterWindowClass(instance, kClassName, 0, ::LoadCursorW(nullptr, IDC_ARROW),
                             static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)), bigIcon_, smallIcon_))
        return false;
    // Fixed single border, no minimise or maximise box; never shown.
    if (!CreateWindowObject(0, kClassName, kCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_BORDER,
                            CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, nullptr, nullptr, instance))
        return false;
    if (!picture1_.Load(instance, hwnd())) {
        Destroy();
        return false;
    }
    // The tray's icons at the small-icon size of the DPI the window is on; without them the icon
    // is added empty, which the shell shows as a blank place that still answers the mouse.
    (void)icons_.Reload(WindowDpi(hwnd()));
    return true;
}

StartResult Form1::Load() {
    if (IsLoaded())
        return StartResult::Running;
    // 1. Single instance: nothing of this instance is created before this test.
    if (app_.PrevInstance()) {
        messages_.Show(kMsgOneInstance);
        return StartResult::AnotherInstance;
    }

    // 2. The mode flags: no flag comes from the saved mode; until the first capture the mode lives
    // in its menu tick alone.
    state_.ClearAtStartup();

    // 3. The tray icon, always with imgJpg whatever mode was saved.
    if (!CreateWindows())
        return StartResult::NoWindows;
    taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // A program started elevated would not hear the shell's restart from an ordinary one.
    if (!::ChangeWindowMessageFilterEx(hwnd(), taskbarCreated_, MSGFLT_ALLOW, nullptr))
        trace::FailureLastError("tray icon", "ChangeWindowMessageFilterEx");
    currentMode_ = CaptureMode::Jpg;
    AddTrayIcon();

    // Form2 carries the menu whose items the next steps tick.
    if (!form2_.Load()) {
        Unload();
        return StartResult::NoWindows;
    }

    // 4. AutoStart: ticked when the Run value exists, whatever it holds.
    switch (autostart_.Query()) {
    case AutoStartKey::Presence::Present:
        form2_.SetAutoStartTick(true);
        break;
    case AutoStartKey::Presence::Absent:
        form2_.SetAutoStartTick(false);
        break;
    case AutoStartKey::Presence::KeyMissing:
        messages_.Show(kMsgNoRunKey);
        form2_.SetAutoStartTick(false);
        break;
    }

    // 5. The saved mode, compared exactly; an unrecognised text ticks nothing and is left as it is.
    std::wstring saved = settings_.Read(app_.Title(), kSettingSection, kSettingKey, kSettingDefault);
    form2_.SetModeTicks(TicksForMode(ModeFromText(saved)));

    // The Print Screen key, unless the user turned it off; held by another program, it is simply
    // not ticked (the user learns of it on turning it on).
    const std::wstring printScreen =
        settings_.Read(app_.Title(), kSettingSection, kPrintScreenSettingKey, kPrintScreenOn);
    form2_.SetPrintScreenTick(PrintScreenWanted(printScreen) && UsePrintScreenKey(true));

    // 6. Hidden, and never shown again.
    ::ShowWindow(hwnd(), SW_HIDE);
    return StartResult::Running;
}

HICON Form1::ModeIcon(CaptureMode mode) const {
    return icons_.ForMode(mode);
}

void Form1::AddTrayIcon() {
    iconOwner_ = picture1_.hwnd();
    const HICON icon = ModeIcon(currentMode_);
    shownIcon_ = trayShell_.Notify(NIM_ADD, MakeTrayIconRecord(iconOwner_, icon)) ? icon : nullptr;
    if (shownIcon_) {
        iconRetriesLeft_ = 0;
        ::KillTimer(hwnd(), kIconRetryTimer);
        return;
    }
    // Refused: at logon the shell is often not ready yet, and its "TaskbarCreated" may have gone
    // out before this window existed. Without the icon the program could not be reached at all
    // while its single-instance rule blocks a restart, so it keeps asking for a while.
    if (iconRetriesLeft_ == 0) {
        iconRetriesLeft_ = kIconRetries;
        if (!::SetTimer(hwnd(), kIconRetryTimer, kIconRetryMs, nullptr))
            trace::FailureLastError("tray icon", "SetTimer");
    }
}

void Form1::RetryTrayIcon() {
    if (shownIcon_ || iconRetriesLeft_ <= 0) {
        ::KillTimer(hwnd(), kIconRetryTimer);
        iconRetriesLeft_ = 0;
        return;
    }
    --iconRetriesLeft_;
    const HICON icon = ModeIcon(currentMode_);
    // An add that timed out may still have reached the tray; then only a modify is accepted.
    if (trayShell_.Notify(NIM_ADD, MakeTrayIconRecord(iconOwner_, icon)) ||
        trayShell_.Notify(NIM_MODIFY, MakeTrayIconRecord(iconOwner_, icon)))
        shownIcon_ = icon;
    if (shownIcon_ || iconRetriesLeft_ == 0) {
        ::KillTimer(hwnd(), kIconRetryTimer);
        iconRetriesLeft_ = 0;
    }
}

void Form1::ReloadTrayIcons(UINT dpi) {
    // An unchanged size needs nothing: reloading it anyway would only swap the handles under the
    // one the shell was last given.
    if (TrayIcons::SmallIconSize(dpi) == icons_.size())
        return;
    if (!icons_.Reload(dpi))
        return; // the icons in use stay; the failed load is traced
    // The old handles are gone with the reload: the shell gets the new one at once. It keeps its
    // own copy of whatever it was given, so the icon it shows meanwhile is still whole.
    if (!shownIcon_)
        return;
    const HICON icon = ModeIcon(currentMode_);
    shownIcon_ = trayShell_.Notify(NIM_MODIFY, MakeTrayIconRecord(iconOwner_, icon)) ? icon : nullptr;
}

void Form1::SwitchTrayIcon(CaptureMode mode) {
    if (!IsLoaded())
        return;
    currentMode_ = mode;
    const HICON icon = ModeIcon(mode);
    // The shell is asked only when the icon changes. A modify is a round trip to the shell's
    // process that the capture would wait for, and repeated captures in one mode, the common case,
    // would make it for nothing. A refused modify is tried again at the next switch.
    if (icon == shownIcon_)
        return;
    shownIcon_ = trayShell_.Notify(NIM_MODIFY, MakeTrayIconRecord(iconOwner_, icon)) ? icon : nullptr;
}

bool Form1::UsePrintScreenKey(bool on) {
    if (!on) {
        printScreen_.Unregister();
        return false;
    }
    return printScreen_.Register(hwnd());
}

void Form1::StartCapture() {
    std::optional<CaptureMode> mode = ModeToCapture(form2_.ModeTicksNow());
    if (!mode)
        return;
    // A press while a capture is under way changes nothing of it (the overlay only comes
    // forward); the flags and the icon belong to that capture until it is delivered.
    if (!overlay_.IsCapturing()) {
        state_.SelectCaptureMode(*mode);
        SwitchTrayIcon(*mode);
    }
    overlay_.Open(*this, true);
}

void Form1::OnTrayNotification(std::int64_t mouseMessage) {
    if (mouseMessage == kTrayLeftDown)
        trace::Event("notification received");
    switch (TrayNotificationAction(mouseMessage)) {
    case TrayAction::StartCapture:
        StartCapture();
        break;
    case TrayAction::ShowMenu: {
        DWORD pos = ::GetMessagePos();
        MyPopupmenu(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
        break;
    }
    case TrayAction::None:
        break;
    }
}

void Form1::MyPopupmenu(int, int) {
    // The menu's owner takes the foreground while the overlay still holds it: otherwise closing the
    // overlay hands the activation to whatever window lies below, which may then be raised over the
    // menu.
    if (overlay_.IsLoaded())
        ::SetForegroundWindow(form2_.hwnd());
    overlay_.Unload();
    HMENU menu = form2_.TrayMenu();
    if (!menu)
        return; // Form2 is gone: the program is exiting
    std::optional<RECT> taskbar = menuPlatform_.RaiseTaskbar();
    if (!taskbar)
        return; // no menu; an anchor from the overlay stays pending for the next call
    MenuPoint at = PlaceTrayMenu(state_, taskbar->right, taskbar->bottom);
    menuPlatform_.TrackMenu(menu, at.x, at.y, form2_.hwnd());
}

LRESULT Form1::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
        // A restarted shell has forgotten every icon, and may sit on a monitor of another DPI.
        ReloadTrayIcons(WindowDpi(hwnd()));
        AddTrayIcon();
        return 0;
    }
    switch (msg) {
    case WM_HOTKEY:
        // Print Screen: a capture as from a left press, but none while one is under way.
        if (wParam == PrintScreenKey::kHotKeyId && !overlay_.IsCapturing()) {
            trace::Event("print screen key");
            StartCapture();
        }
        return 0;
    case WM_TIMER:
        if (wParam == kIconRetryTimer) {
            RetryTrayIcon();
            return 0;
        }
        break;
    case WM_DPICHANGED:
        // Hidden, so the suggested rectangle means nothing; the tray's icons follow the new DPI.
        ReloadTrayIcons(LOWORD(wParam));
        return 0;
    case WM_DISPLAYCHANGE:
        ReloadTrayIcons(WindowDpi(hwnd()));
        break;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETICONMETRICS || wParam == SPI_SETNONCLIENTMETRICS)
            ReloadTrayIcons(WindowDpi(hwnd()));
        break;
    case WM_CLOSE:
        // Asked from outside (a task manager, the session): leave as "Exit" does, not as a
        // window-less process with no icon that nobody can reach any more.
        form2_.ExitClick();
        return 0;
    case WM_DESTROY:
        // Exit's first step: the key goes back to the system and the icon leaves the tray.
        printScreen_.Unregister();
        ::KillTimer(hwnd(), kIconRetryTimer);
        (void)trayShell_.Notify(NIM_DELETE, MakeTrayDeleteRecord(iconOwner_));
        shownIcon_ = nullptr;
        iconRetriesLeft_ = 0;
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
