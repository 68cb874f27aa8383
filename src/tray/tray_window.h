#pragma once
// TrayWindow, the hidden start-up window. The shell knows the tray icon by its child TrayCallbackWindow's
// window, and TrayIcon keeps the icon's whole life; TrayWindow runs the
// start-up, answers the icon's notifications and the Print Screen key, and shows the tray menu
// (ShowTrayMenu, which the overlay calls too). It is the host of TrayMenuWindow, the window that carries the
// menu: TrayWindow loads it at start-up, and TrayMenuWindow reaches back only through ITrayHost.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "capture/overlay_control.h"
#include "core/capture_mode.h"
#include "platform/window.h"
#include "services/application.h"
#include "services/message_box.h"
#include "services/user_settings.h"
#include "tray/autostart_key.h"
#include "tray/last_delivery.h"
#include "tray/menu_window.h"
#include "tray/print_screen_key.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_callback.h"
#include "tray/tray_host.h"
#include "tray/tray_icon.h"

namespace tarnwick {

enum class StartResult { Running, AnotherInstance, NoWindows };

class TrayWindow final : public Window, public ITrayMenu, public ITrayHost {
  public:
    // `app` answers the single-instance question and names the program; `settings` holds the saved
    // mode and the choices of the Print Screen key, Save as PNG and Notifications; `autostart` is
    // read for the AutoStart tick; `trayIcon` is the tray icon, attached to TrayCallbackWindow's window;
    // `lastDelivery` hears a click on its balloon and takes the last band again; `menuWindow` is the
    // menu's window, which this one loads, ticks and shows the menu of; `overlay` is what a left
    // press opens.
    TrayWindow(HINSTANCE instance, IApplication& app, IMessageBox& messages, UserSettings& settings,
               CaptureFlags& state, const AutoStartKey& autostart, TrayIcon& trayIcon,
               LastDelivery& lastDelivery, IMenuPlatform& menuPlatform, IOverlay& overlay,
               TrayMenuWindow& menuWindow);
    ~TrayWindow() override;

    // The start-up: refuses a second instance, clears the mode flags, adds the icon, loads TrayMenuWindow,
    // restores the AutoStart, mode, Save as PNG, Print Screen Key and Notifications ticks and stays
    // hidden.
    StartResult Load();

    // ITrayHost. Unloading removes the tray icon; unloading what is not loaded does nothing.
    void Unload() override { Destroy(); }
    void SwitchTrayIcon(CaptureMode mode) override;
    [[nodiscard]] bool UsePrintScreenKey(bool on) override;
    void CaptureLastRegion(bool focusOverlay) override;

    bool PrintScreenKeyOurs() const { return printScreen_.IsRegistered(); }
    bool LastRegionKeyOurs() const { return printScreen_.LastRegionKeyRegistered(); }

    // The tray menu at the taskbar's corner, as a right click on the icon opens it.
    void ShowTrayMenu() { ShowMenu(std::nullopt); }
    // ITrayMenu: the menu above a right press in the overlay.
    void ShowTrayMenuAt(PointF screenPoint) override { ShowMenu(screenPoint); }

    // TrayCallbackWindow's callback: the event the shell reports over the icon.
    void OnTrayNotification(std::int64_t mouseMessage);

    HWND callbackWindow() const { return callbackWindow_.hwnd(); }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    // How a capture starts: the overlay (focused, as from the icon or the key), or the last band
    // again with the overlay only as its fallback, focused or (as from the menu's items) not.
    enum class CaptureStart { Overlay, LastRegion, LastRegionUnfocused };
    void StartCapture(CaptureStart how = CaptureStart::Overlay);
    bool CreateWindows();
    void ShowMenu(std::optional<PointF> overlayPress);

    HINSTANCE instance_;
    IApplication& app_;
    IMessageBox& messages_;
    UserSettings& settings_;
    CaptureFlags& state_;
    const AutoStartKey& autostart_;
    TrayIcon& trayIcon_;
    LastDelivery& lastDelivery_;
    IMenuPlatform& menuPlatform_;
    IOverlay& overlay_;
    TrayMenuWindow& menuWindow_;
    TrayCallbackWindow callbackWindow_;
    PrintScreenKey printScreen_;
    // The window class's icons (LR_SHARED): the system owns them, nobody destroys them.
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
};

} // namespace tarnwick
