#include "tray/tray_window.h"

#include "core/tray_logic.h"
#include "core/user_texts.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "resource.h"

namespace tarnwick {
namespace {

constexpr wchar_t kClassName[] = L"Tarnwick.Form1";
constexpr wchar_t kCaption[] = L"Tarnwick!";

HICON LoadSharedIcon(HINSTANCE instance, int id, int cx, int cy) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
}

} // namespace

TrayWindow::TrayWindow(HINSTANCE instance, IApplication& app, IMessageBox& messages, UserSettings& settings,
                       CaptureFlags& state, const AutoStartKey& autostart, TrayIcon& trayIcon,
                       LastDelivery& lastDelivery, IMenuPlatform& menuPlatform, IOverlay& overlay,
                       TrayMenuWindow& menuWindow)
    : instance_(instance), app_(app), messages_(messages), settings_(settings), state_(state),
      autostart_(autostart), trayIcon_(trayIcon), lastDelivery_(lastDelivery), menuPlatform_(menuPlatform),
      overlay_(overlay), menuWindow_(menuWindow),
      callbackWindow_([this](std::int64_t mouseMessage) { OnTrayNotification(mouseMessage); }) {}

TrayWindow::~TrayWindow() {
    Destroy();
}

bool TrayWindow::CreateWindows() {
    HINSTANCE instance = instance_;
    bigIcon_ =
        LoadSharedIcon(instance, IDI_TARNWICK, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    smallIcon_ = LoadSharedIcon(instance, IDI_TARNWICK, ::GetSystemMetrics(SM_CXSMICON),
                                ::GetSystemMetrics(SM_CYSMICON));
    // LTGRAY_BRUSH is RGB(192, 192, 192), and a stock brush outlives every registration.
    if (!RegisterWindowClass(instance, kClassName, 0, ::LoadCursorW(nullptr, IDC_ARROW),
                             static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)), bigIcon_, smallIcon_))
        return false;
    // Fixed single border, no minimise or maximise box; never shown.
    if (!CreateWindowObject(0, kClassName, kCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_BORDER,
                            CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, nullptr, nullptr, instance))
        return false;
    if (!callbackWindow_.Load(instance, hwnd())) {
        Destroy();
        return false;
    }
    // TrayCallbackWindow is named in the icon's records; this window, top-level, hears the shell's restart.
    trayIcon_.Attach(callbackWindow_.hwnd(), hwnd());
    return true;
}

StartResult TrayWindow::Load() {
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
    trayIcon_.Add();

    // TrayMenuWindow carries the menu whose items the next steps tick.
    if (!menuWindow_.Load()) {
        Unload();
        return StartResult::NoWindows;
    }

    // 4. AutoStart: ticked when the Run value exists, whatever it holds.
    switch (autostart_.Query()) {
    case AutoStartKey::Presence::Present:
        menuWindow_.SetAutoStartTick(true);
        break;
    case AutoStartKey::Presence::Absent:
        menuWindow_.SetAutoStartTick(false);
        break;
    case AutoStartKey::Presence::KeyMissing:
        messages_.Show(kMsgNoRunKey);
        menuWindow_.SetAutoStartTick(false);
        break;
    }

    // 5. The saved mode, compared exactly; an unrecognised text ticks nothing and is left as it is.
    menuWindow_.SetModeTicks(TicksForMode(settings_.Mode()));

    // Save as PNG, off unless the user turned it on; an unrecognised text is off and left as it is.
    menuWindow_.SetSavePng(settings_.Get(kSavePngSetting));
    // Where files go and what they are called: the desktop and numbered names unless chosen.
    menuWindow_.SetDateNames(settings_.Get(kDateNamesSetting));
    menuWindow_.SetSaveFolder(settings_.Get(kSaveFolderSetting));

    // The Print Screen key, unless the user turned it off. The tick shows the choice; held by
    // another program the key is silently not ours (the trace has the refusal), and turning the
    // item off and on again tries it once more.
    const bool printScreen = settings_.Get(kPrintScreenSetting);
    menuWindow_.SetPrintScreenTick(printScreen);
    if (printScreen)
        (void)UsePrintScreenKey(true);

    // The balloons after each delivery, unless the user turned them off.
    menuWindow_.SetNotifications(settings_.Get(kNotificationsSetting));

    // 6. Hidden, and never shown again.
    ::ShowWindow(hwnd(), SW_HIDE);
    return StartResult::Running;
}

void TrayWindow::SwitchTrayIcon(CaptureMode mode) {
    trayIcon_.Switch(mode);
}

bool TrayWindow::UsePrintScreenKey(bool on) {
    if (!on) {
        printScreen_.Unregister();
        return false;
    }
    return printScreen_.Register(hwnd());
}

void TrayWindow::StartCapture(CaptureStart how) {
    const ModeTicks ticks = menuWindow_.ModeTicksNow();
    const CaptureMode mode = ModeToCapture(ticks);
    // An unrecognised saved mode ticks nothing: the press captures in jpg, and the menu then shows
    // it. The saved text is the user's to replace by choosing a mode.
    if (ticks == ModeTicks{})
        menuWindow_.SetModeTicks(TicksForMode(mode));
    const bool lastRegion = how != CaptureStart::Overlay;
    // A press while a capture is under way changes nothing of it (the overlay only comes
    // forward); the flags and the icon belong to that capture until it is delivered.
    if (!overlay_.IsCapturing()) {
        state_.SelectCaptureMode(mode);
        SwitchTrayIcon(mode);
    } else if (lastRegion) {
        return; // the band of the open capture is the user's to finish
    }
    if (menuPlatform_.MenuOpen()) {
        // Here inside a menu's own loop, which dispatches the key and the icon's messages: a
        // snapshot now would hold the menu, and the menu would keep the mouse and the keys meant
        // for aiming. The menu closes, and the capture opens once it and its fade have gone.
        trace::Event(trace::kMenuClosedForCapture);
        menuPlatform_.CloseMenu();
        menuWindow_.OpenAfterMenu(lastRegion);
        return;
    }
    // Delivered here and now; without a band on today's screen the user aims one instead.
    if (lastRegion && lastDelivery_.CaptureAgain(state_))
        return;
    overlay_.Open(*this, how != CaptureStart::LastRegionUnfocused);
}

void TrayWindow::CaptureLastRegion(bool focusOverlay) {
    StartCapture(focusOverlay ? CaptureStart::LastRegion : CaptureStart::LastRegionUnfocused);
}

void TrayWindow::OnTrayNotification(std::int64_t mouseMessage) {
    if (mouseMessage == kTrayLeftDown)
        trace::Event(trace::kNotificationReceived);
    switch (TrayNotificationAction(mouseMessage)) {
    case TrayAction::StartCapture:
        StartCapture();
        break;
    case TrayAction::ShowMenu:
        ShowTrayMenu();
        break;
    case TrayAction::BalloonClicked:
        lastDelivery_.BalloonClicked();
        break;
    case TrayAction::None:
        break;
    }
}

void TrayWindow::ShowMenu(std::optional<PointF> overlayPress) {
    // The menu's owner takes the foreground while the overlay still holds it: otherwise closing the
    // overlay hands the activation to whatever window lies below, which may then be raised over the
    // menu.
    if (overlay_.IsLoaded())
        ::SetForegroundWindow(menuWindow_.hwnd());
    overlay_.Unload();
    // A capture chosen from the menu and still waiting for its fade is under way too: it is dropped
    // like the overlay, rather than left to open inside the menu's loop.
    menuWindow_.DropWaitingCapture();
    HMENU menu = menuWindow_.TrayMenu();
    if (!menu)
        return; // TrayMenuWindow is gone: the program is exiting
    std::optional<RECT> taskbar = menuPlatform_.RaiseTaskbar();
    std::optional<MenuPoint> at = TrayMenuPoint(
        overlayPress,
        taskbar ? std::optional<MenuPoint>(MenuPoint{taskbar->right, taskbar->bottom}) : std::nullopt);
    if (!at)
        return; // no taskbar and no press in the overlay to open at
    menuPlatform_.TrackMenu(menu, at->x, at->y, menuWindow_.hwnd());
}

LRESULT TrayWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The icon's retry timer, the shell's restart and the display changes.
    if (trayIcon_.OnWindowMessage(msg, wParam, lParam))
        return 0;
    switch (msg) {
    case WM_HOTKEY:
        // Print Screen: a capture as from a left press, but none while one is under way.
        if (wParam == PrintScreenKey::kHotKeyId && !overlay_.IsCapturing()) {
            trace::Event(trace::kPrintScreenKey);
            StartCapture();
        }
        // Shift+Print Screen: the last band again.
        if (wParam == PrintScreenKey::kLastRegionHotKeyId && !overlay_.IsCapturing())
            CaptureLastRegion(true);
        return 0;
    case WM_CLOSE:
        // Asked from outside (a task manager, the session): leave as "Exit" does, not as a
        // window-less process with no icon that nobody can reach any more.
        menuWindow_.ExitClick();
        return 0;
    case WM_DESTROY:
        // Exit's first step: the key goes back to the system and the icon leaves the tray.
        printScreen_.Unregister();
        trayIcon_.Delete();
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
