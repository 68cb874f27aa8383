#pragma once
// TrayWindow, the hidden start-up window. The shell knows the tray icon by its child TrayCallbackWindow's
// window, and TrayIcon keeps the icon's whole life; TrayWindow runs the start-up, answers the icon's
// notifications and the Print Screen key, starts every capture and shows the tray menu
// (ShowTrayMenu, which the overlay calls too). It is the host of TrayMenuWindow, the window that carries the
// menu: TrayWindow loads it at start-up, and TrayMenuWindow reaches back only through ITrayHost.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "capture/overlay_control.h"
#include "core/tray_logic.h"
#include "platform/window.h"
#include "tray/capture_countdown.h"
#include "tray/print_screen_key.h"
#include "tray/snapshot_wait.h"
#include "tray/tray_callback.h"
#include "tray/tray_host.h"
#include "tray/tray_services.h"

namespace tarnwick {

class DeliveryBalloon;
class LastDelivery;
class TrayIcon;
class TrayMenuWindow;

enum class StartResult { Running, AnotherInstance, NoWindows };

class TrayWindow final : public Window, public ITrayMenu, public ITrayHost {
  public:
    // `services` has the stored choices this window reads at start-up into its choices, the overlay a
    // capture opens and the menus a capture waits for; `trayIcon` is the tray icon, attached to
    // TrayCallbackWindow's window; `lastDelivery` takes the last band again; `balloon` hears a click on
    // itself; `menuWindow` is the menu's window, which this one loads and shows the menu of.
    TrayWindow(const TrayServices& services, TrayIcon& trayIcon, LastDelivery& lastDelivery,
               DeliveryBalloon& balloon, TrayMenuWindow& menuWindow);
    ~TrayWindow() override;

    // The start-up: refuses a second instance, clears the mode flags, adds the icon, loads TrayMenuWindow,
    // reads the AutoStart, mode, Save as PNG, Print Screen Key and Notifications choices, ticks them
    // and stays hidden.
    StartResult Load();

    // ITrayHost. Unloading removes the tray icon; unloading what is not loaded does nothing.
    void Unload() override { Destroy(); }
    void CaptureFromMenu(MenuCapture what) override;
    void CaptureAfterCountdown(int seconds) override;
    [[nodiscard]] PrintScreenKeys UsePrintScreenKey(bool on) override;

    bool PrintScreenKeyOurs() const { return printScreen_.PrintScreenRegistered(); }
    bool LastRegionKeyOurs() const { return printScreen_.LastRegionKeyRegistered(); }
    // A capture waiting for a menu, its fade and the screen to settle before its snapshot.
    bool CaptureWaiting() const { return snapshotWait_.Waiting(); }
    bool CountingDown() const { return countdown_.Running(); }
    bool CountdownKeyOurs() const { return printScreen_.CountdownKeyRegistered(); }

    // The tray menu at the taskbar's corner, as a right click on the icon opens it.
    void ShowTrayMenu() { ShowMenu(std::nullopt); }
    // ITrayMenu: the menu above a right press in the overlay.
    void ShowTrayMenuAt(PointF screenPoint) override { ShowMenu(screenPoint); }

    // TrayCallbackWindow's callback: the event the shell reports over the icon, from the mouse, the
    // keyboard or the balloon.
    void OnTrayNotification(std::int64_t event);

    HWND callbackWindow() const { return callbackWindow_.hwnd(); }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    // How a capture starts: the overlay, focused (as from the icon or the key) or not (as from the
    // menu's items); or the last band again, with the overlay (focused or not) as its fallback.
    enum class CaptureStart { Overlay, OverlayUnfocused, LastRegion, LastRegionUnfocused };
    // Takes the mode and, unless the screen must first be cleared of a menu, opens the capture.
    void StartCapture(CaptureStart how, bool fromMenu = false);
    // The capture itself, once nothing of ours is on the screen.
    void OpenCapture(CaptureStart how);
    bool CreateWindows();
    // The tray menu, above the overlay's right press or at the taskbar's corner; opened from the
    // keyboard, with its first item selected.
    void ShowMenu(std::optional<PointF> overlayPress, bool byKeyboard = false);

    TrayServices services_;
    TrayIcon& trayIcon_;
    LastDelivery& lastDelivery_;
    DeliveryBalloon& balloon_;
    TrayMenuWindow& menuWindow_;
    TrayCallbackWindow callbackWindow_;
    TrayEventReader events_;
    PrintScreenKey printScreen_;
    SnapshotWait snapshotWait_;
    // A capture asked for in a few seconds; a left press on the icon cancels it, Print Screen
    // takes it at once.
    CaptureCountdown countdown_;
    // The window class's icons (LR_SHARED): the system owns them, nobody destroys them.
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
};

} // namespace tarnwick
