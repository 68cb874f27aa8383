#include "tray/tray_window.h"

#include "core/capture_mode.h"
#include "core/tray_logic.h"
#include "core/user_texts.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "resource.h"
#include "services/application.h"
#include "services/message_box.h"
#include "services/user_settings.h"
#include "tray/autostart_key.h"
#include "tray/delivery_balloon.h"
#include "tray/last_delivery.h"
#include "tray/menu_window.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_choices.h"
#include "tray/tray_icon.h"

namespace tarnwick {
namespace {

constexpr wchar_t kClassName[] = L"Tarnwick.Form1";
constexpr wchar_t kCaption[] = L"Tarnwick!";

HICON LoadSharedIcon(HINSTANCE instance, int id, int cx, int cy) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
}

// The icon's retry timer runs on this window too.
static_assert(SnapshotWait::kTimerId != TrayIcon::kRetryTimer);
static_assert(CaptureCountdown::kTimerId != TrayIcon::kRetryTimer &&
              CaptureCountdown::kTimerId != SnapshotWait::kTimerId);

} // namespace

TrayWindow::TrayWindow(const TrayServices& services, TrayIcon& trayIcon, LastDelivery& lastDelivery,
                       DeliveryBalloon& balloon, TrayMenuWindow& menuWindow)
    : services_(services), trayIcon_(trayIcon), lastDelivery_(lastDelivery), balloon_(balloon),
      menuWindow_(menuWindow), callbackWindow_([this](std::int64_t event) { OnTrayNotification(event); }),
      snapshotWait_(services.menus), countdown_(trayIcon) {}

TrayWindow::~TrayWindow() {
    Destroy();
}

bool TrayWindow::CreateWindows() {
    HINSTANCE instance = services_.instance;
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
    if (services_.app.PrevInstance()) {
        services_.messages.Show(kMsgOneInstance);
        return StartResult::AnotherInstance;
    }

    // 2. The mode flags: no flag comes from the saved mode; until the first capture the mode lives
    // in the choices alone.
    services_.flags.ClearAtStartup();

    // 3. The tray icon, always with the program's own icon (the jpg mode's) whatever mode was saved.
    if (!CreateWindows())
        return StartResult::NoWindows;
    trayIcon_.Add();

    // TrayMenuWindow carries the menu whose items show the choices read next.
    if (!menuWindow_.Load()) {
        Unload();
        return StartResult::NoWindows;
    }

    // 4. The stored choices, all of them before anything can start a capture: a message box below
    // runs its own loop, which hears the icon and the key.
    TrayChoices& choices = services_.choices;
    UserSettings& settings = services_.settings;
    // The saved mode, compared exactly; an unrecognised text is no mode and is left as it is.
    choices.mode = settings.Mode();
    // Save as PNG, off unless the user turned it on; an unrecognised text is off and left as it is.
    choices.output.savePng = settings.Get(kSavePngSetting);
    // Where files go and what they are called: the desktop and numbered names unless chosen.
    choices.output.dateNames = settings.Get(kDateNamesSetting);
    choices.output.saveFolder = settings.Get(kSaveFolderSetting);
    // The Print Screen keys, unless the user turned them off. The tick shows the choice; a key
    // held by another program is silently not ours (the trace has the refusal), the other one
    // works, and turning the item off and on again tries both once more.
    choices.printScreen = settings.Get(kPrintScreenSetting);
    // The balloons after each delivery, unless the user turned them off.
    choices.output.notifications = settings.Get(kNotificationsSetting);
    // Markup at every release, off unless the user turned it on.
    choices.output.markUp = settings.Get(kMarkUpSetting);
    // AutoStart: on when the Run value exists, whatever it holds.
    const AutoStartKey::Presence autostart = services_.autostart.Query();
    choices.autoStart = autostart == AutoStartKey::Presence::Present;
    menuWindow_.ShowChoices();
    if (choices.printScreen)
        (void)UsePrintScreenKey(true);

    // 5. What the start-up has to say, once every choice holds.
    if (autostart == AutoStartKey::Presence::KeyMissing)
        services_.messages.Show(kMsgNoRunKey);

    // 6. Hidden, and never shown again.
    ::ShowWindow(hwnd(), SW_HIDE);
    return StartResult::Running;
}

PrintScreenKeys TrayWindow::UsePrintScreenKey(bool on) {
    if (!on) {
        printScreen_.Unregister();
        return {};
    }
    return printScreen_.Register(hwnd());
}

void TrayWindow::StartCapture(CaptureStart how, bool fromMenu) {
    // Any capture started (Print Screen, a mode chosen from the menu) takes the place of one still
    // counting down: never a second overlay at zero.
    countdown_.Cancel();
    TrayChoices& choices = services_.choices;
    // An unrecognised saved mode is no mode: the press captures in jpg, and the menu then shows
    // it. The saved text is the user's to replace by choosing a mode.
    if (!choices.mode) {
        choices.mode = CaptureMode::Jpg;
        menuWindow_.ShowChoices();
    }
    const CaptureMode mode = *choices.mode;
    const bool lastRegion = how == CaptureStart::LastRegion || how == CaptureStart::LastRegionUnfocused;
    IOverlay& overlay = services_.overlay;
    // A press while a capture is under way changes nothing of it (the overlay only comes
    // forward); the flags and the icon belong to that capture until it is delivered.
    if (!overlay.IsCapturing()) {
        services_.flags.SelectCaptureMode(mode);
        trayIcon_.Switch(mode);
    } else if (lastRegion) {
        return; // the band of the open capture is the user's to finish
    }
    // Our own balloon and the icon's tip are windows of the shell's process, which a snapshot would
    // hold as it holds anything on the screen: they are taken down, and the screen under them is
    // given its moment as under a closed menu.
    const bool withdrawn = balloon_.Withdraw();
    const bool tipHidden = trayIcon_.HideTip();
    bool settle = fromMenu || withdrawn || tipHidden;
    if (!fromMenu && services_.menus.MenuOpen()) {
        // Here inside a menu's own loop, which dispatches the key and the icon's messages: a
        // snapshot now would hold the menu, and the menu would keep the mouse and the keys meant
        // for aiming. The menu closes, and the capture opens once it and its fade have gone.
        trace::Event(trace::kMenuClosedForCapture);
        services_.menus.CloseMenu();
        settle = true;
    }
    if (settle) {
        snapshotWait_.Start(hwnd(), [this, how] { OpenCapture(how); });
        return;
    }
    OpenCapture(how);
}

void TrayWindow::OpenCapture(CaptureStart how) {
    const bool focus = how == CaptureStart::Overlay || how == CaptureStart::LastRegion;
    if (how == CaptureStart::LastRegion || how == CaptureStart::LastRegionUnfocused) {
        // A capture opened while this one waited has its own band.
        if (services_.overlay.IsCapturing())
            return;
        // With "Mark Up Before Delivering" the band opens for its marks, as a release of it would;
        // else it is delivered here and now. Without a band on today's screen the user aims one.
        if (services_.choices.output.markUp) {
            const std::optional<PixelRect> region = lastDelivery_.Region();
            if (region && services_.overlay.OpenMarkingUp(*this, focus, *region))
                return;
        } else if (lastDelivery_.CaptureAgain(services_.flags)) {
            return;
        }
    }
    services_.overlay.Open(*this, focus);
}

void TrayWindow::CaptureFromMenu(MenuCapture what) {
    StartCapture(what == MenuCapture::LastRegion ? CaptureStart::LastRegionUnfocused
                                                 : CaptureStart::OverlayUnfocused,
                 true);
}

void TrayWindow::CaptureAfterCountdown(int seconds) {
    // A capture open or being delivered is the user's to finish first: no second overlay.
    if (services_.overlay.IsCapturing())
        return;
    // At zero as from the icon: the mode's icon is back, the snapshot is taken and the overlay
    // opens; a menu of ours still open then is closed and waited for, as ever.
    countdown_.Start(hwnd(), seconds, [this] { StartCapture(CaptureStart::Overlay); });
}

void TrayWindow::OnTrayNotification(std::int64_t event) {
    const TrayAction action = events_.Read(event);
    if (event == kTrayLeftDown)
        trace::Event(trace::kNotificationReceived);
    switch (action) {
    case TrayAction::StartCapture:
        // During a countdown a left press is its cancel, not a capture.
        if (countdown_.Running()) {
            countdown_.Cancel();
            break;
        }
        StartCapture(CaptureStart::Overlay);
        break;
    case TrayAction::ShowMenu:
        ShowMenu(std::nullopt);
        break;
    case TrayAction::ShowMenuByKeyboard:
        ShowMenu(std::nullopt, true);
        break;
    case TrayAction::BalloonClicked:
        balloon_.Clicked();
        break;
    case TrayAction::BalloonGone:
        balloon_.Gone();
        break;
    case TrayAction::None:
        break;
    }
}

void TrayWindow::ShowMenu(std::optional<PointF> overlayPress, bool byKeyboard) {
    // The menu's owner takes the foreground while the overlay still holds it: otherwise closing the
    // overlay hands the activation to whatever window lies below, which may then be raised over the
    // menu.
    if (services_.overlay.IsLoaded())
        ::SetForegroundWindow(menuWindow_.hwnd());
    services_.overlay.Unload();
    // A capture chosen from the menu and still waiting for its fade is under way too: it is dropped
    // like the overlay, rather than left to open inside the menu's loop.
    snapshotWait_.Drop();
    HMENU menu = menuWindow_.TrayMenu();
    if (!menu)
        return; // TrayMenuWindow is gone: the program is exiting
    std::optional<RECT> taskbar = services_.menus.RaiseTaskbar();
    std::optional<MenuPoint> at = TrayMenuPoint(
        overlayPress,
        taskbar ? std::optional<MenuPoint>(MenuPoint{taskbar->right, taskbar->bottom}) : std::nullopt);
    if (!at)
        return; // no taskbar and no press in the overlay to open at
    services_.menus.TrackMenu(menu, at->x, at->y, menuWindow_.hwnd(), byKeyboard);
}

LRESULT TrayWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The icon's retry timer, the shell's restart and the display changes.
    if (trayIcon_.OnWindowMessage(msg, wParam, lParam))
        return 0;
    switch (msg) {
    case WM_HOTKEY:
        // Print Screen: a capture as from a left press, but none while one is under way.
        if (wParam == PrintScreenKey::kHotKeyId && !services_.overlay.IsCapturing()) {
            trace::Event(trace::kPrintScreenKey);
            // During a countdown too: the capture at once, and none at zero (StartCapture ends it).
            StartCapture(CaptureStart::Overlay);
        }
        // Ctrl+Print Screen: a capture in three seconds.
        if (wParam == PrintScreenKey::kCountdownHotKeyId)
            CaptureAfterCountdown(kShortCountdownSeconds);
        // Shift+Print Screen: the last band again.
        if (wParam == PrintScreenKey::kLastRegionHotKeyId && !services_.overlay.IsCapturing())
            StartCapture(CaptureStart::LastRegion);
        return 0;
    case WM_TIMER:
        if (snapshotWait_.OnTimer(wParam) || countdown_.OnTimer(wParam))
            return 0;
        break;
    case WM_CLOSE:
        // Asked from outside (a task manager, the session): leave as "Exit" does, not as a
        // window-less process with no icon that nobody can reach any more.
        menuWindow_.ExitClick();
        return 0;
    case WM_DESTROY:
        // Exit's first step: the key goes back to the system and the icon leaves the tray.
        printScreen_.Unregister();
        countdown_.Cancel();
        trayIcon_.Delete();
        return 0;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
