#include "tray/tray_window.h"

#include "core/tray_logic.h"
#include "resource.h"
#include "services/trace.h"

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
             ShowInTray& state, const AutoStartKey& autostart, FrmAbout& about, ITrayIconShell& trayShell,
             IMenuPlatform& menuPlatform, IOverlay& overlay)
    : instance_(instance), app_(app), messages_(messages), settings_(settings), state_(state),
      autostart_(autostart), trayShell_(trayShell), menuPlatform_(menuPlatform), overlay_(overlay),
      form2_(instance, *this, app, messages, settings, state, autostart, about, overlay), picture1_(*this) {}

Form1::~Form1() {
    Destroy();
}

bool Form1::CreateWindows() {
    HINSTANCE instance = instance_;
    const int smallX = ::GetSystemMetrics(SM_CXSMICON);
    const int smallY = ::GetSystemMetrics(SM_CYSMICON);
    bigIcon_ =
        LoadSharedIcon(instance, IDI_TARNWICK, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    smallIcon_ = LoadSharedIcon(instance, IDI_TARNWICK, smallX, smallY);
    copyIcon_ = LoadSharedIcon(instance, IDI_MODE_COPY, smallX, smallY);
    printIcon_ = LoadSharedIcon(instance, IDI_MODE_PRINT, smallX, smallY);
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
    currentIcon_ = ModeIcon(CaptureMode::Jpg);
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

    // 6. Hidden, and never shown again.
    ::ShowWindow(hwnd(), SW_HIDE);
    return StartResult::Running;
}

HICON Form1::ModeIcon(CaptureMode mode) const {
    switch (mode) {
    case CaptureMode::Copy:
        return copyIcon_;
    case CaptureMode::Print:
        return printIcon_;
    case CaptureMode::Jpg:
        break;
    }
    return smallIcon_;
}

void Form1::AddTrayIcon() {
    iconOwner_ = picture1_.hwnd();
    // A refused add leaves the program running without a visible icon; the shell's restart
    // message brings another attempt.
    shownIcon_ =
        trayShell_.Notify(NIM_ADD, MakeTrayIconRecord(iconOwner_, currentIcon_)) ? currentIcon_ : nullptr;
}

void Form1::SwitchTrayIcon(CaptureMode mode) {
    if (!IsLoaded())
        return;
    currentIcon_ = ModeIcon(mode);
    // The shell is asked only when the icon changes. A modify is a round trip to the shell's
    // process that the capture would wait for, and repeated captures in one mode, the common case,
    // would make it for nothing. A refused modify is tried again at the next switch.
    if (currentIcon_ == shownIcon_)
        return;
    shownIcon_ =
        trayShell_.Notify(NIM_MODIFY, MakeTrayIconRecord(iconOwner_, currentIcon_)) ? currentIcon_ : nullptr;
}

void Form1::OnTrayNotification(std::int64_t mouseMessage) {
    if (mouseMessage == kTrayLeftDown)
        trace::Event("notification received");
    switch (TrayNotificationAction(mouseMessage)) {
    case TrayAction::StartCapture:
        if (std::optional<CaptureMode> mode = ModeToCapture(form2_.ModeTicksNow())) {
            state_.SelectCaptureMode(*mode);
            SwitchTrayIcon(*mode);
            overlay_.Open(*this, true);
        }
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
        // A restarted shell has forgotten every icon.
        AddTrayIcon();
        return 0;
    }
    switch (msg) {
    case WM_CLOSE:
        // Asked from outside (a task manager, the session): leave as "Exit" does, not as a
        // window-less process with no icon that nobody can reach any more.
        form2_.ExitClick();
        return 0;
    case WM_DESTROY:
        (void)trayShell_.Notify(NIM_DELETE, MakeTrayDeleteRecord(iconOwner_));
        return 0;
    default:
        return Window::HandleMessage(msg, wParam, lParam);
    }
}

} // namespace tarnwick
