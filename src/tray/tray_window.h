#pragma once
// Form1, the hidden start-up window. Its child Picture1 owns the tray icon; Form1 runs the
// start-up, switches and removes the icon, answers the icon's notifications and shows the tray
// menu (MyPopupmenu, which the overlay calls too). It owns Form2, the window that carries the
// menu, which it loads at start-up and which reaches back to it for the icon and for Exit.
#include <windows.h>

#include <cstdint>

#include "capture/overlay_control.h"
#include "core/capture_mode.h"
#include "platform/window.h"
#include "services/application.h"
#include "services/message_box.h"
#include "services/settings_store.h"
#include "tray/about_box.h"
#include "tray/autostart_key.h"
#include "tray/menu_window.h"
#include "tray/taskbar_menu.h"
#include "tray/print_screen_key.h"
#include "tray/tray_callback.h"
#include "tray/tray_icon_shell.h"
#include "tray/tray_icons.h"

namespace tarnwick {

enum class StartResult { Running, AnotherInstance, NoWindows };

class Form1 final : public Window, public ITrayMenu {
  public:
    // `app` answers the single-instance question and names the program; `settings` holds the saved
    // mode and the Print Screen key's choice; `about`, `autostart` and `overlay` are what the
    // menu's commands reach; `icons` are the mode icons the tray shows.
    Form1(HINSTANCE instance, IApplication& app, IMessageBox& messages, RegistrySettingsStore& settings,
          ShowInTray& state, const AutoStartKey& autostart, FrmAbout& about, TrayIcons& icons,
          ITrayIconShell& trayShell, IMenuPlatform& menuPlatform, IOverlay& overlay);

    // While the icon is not in the tray (a shell not ready at logon refuses it), it is asked for
    // again on this timer, every kIconRetryMs for the first kIconRetries tries, as well as whenever
    // the shell announces itself with "TaskbarCreated".
    static constexpr UINT_PTR kIconRetryTimer = 1;
    static constexpr UINT kIconRetryMs = 2000;
    static constexpr int kIconRetries = 150; // five minutes
    ~Form1() override;

    // The start-up: refuses a second instance, clears the mode flags, adds the icon, loads Form2,
    // restores the AutoStart and mode ticks and stays hidden.
    StartResult Load();
    // Unloading removes the tray icon; unloading what is not loaded does nothing.
    void Unload() { Destroy(); }

    // NIM_MODIFY with the mode's icon, when the tray does not show that icon already.
    void SwitchTrayIcon(CaptureMode mode);
    // imgJpg (the program's icon), imgCopy and imgPrint: the monitor alone, with a clipboard, with
    // a printer, at the small-icon size of the current DPI.
    HICON ModeIcon(CaptureMode mode) const;
    // Whether the shell took the icon at the last add or modify.
    bool IconInTray() const { return shownIcon_ != nullptr; }

    // Takes the Print Screen key (true when it is now ours) or gives it back.
    [[nodiscard]] bool UsePrintScreenKey(bool on);
    bool PrintScreenKeyOurs() const { return printScreen_.IsRegistered(); }

    // ITrayMenu: the arguments are not used.
    void MyPopupmenu(int x, int y) override;

    // Picture1's callback: the mouse message the shell reports over the icon.
    void OnTrayNotification(std::int64_t mouseMessage);

    HWND picture1() const { return picture1_.hwnd(); }
    Form2& MenuWindow() { return form2_; }

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void AddTrayIcon();
    void RetryTrayIcon();
    void ReloadTrayIcons(UINT dpi);
    void StartCapture();
    bool CreateWindows();

    HINSTANCE instance_;
    IApplication& app_;
    IMessageBox& messages_;
    RegistrySettingsStore& settings_;
    ShowInTray& state_;
    const AutoStartKey& autostart_;
    ITrayIconShell& trayShell_;
    IMenuPlatform& menuPlatform_;
    IOverlay& overlay_;
    TrayIcons& icons_;
    Form2 form2_;
    Picture1 picture1_;
    PrintScreenKey printScreen_;
    // The window class's icons (LR_SHARED): the system owns them, nobody destroys them.
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    // The mode last switched to, whose icon goes to the shell again when it restarts or the DPI
    // changes (a reload replaces the handles, so no handle is kept for this).
    CaptureMode currentMode_ = CaptureMode::Jpg;
    int iconRetriesLeft_ = 0;
    // The icon the shell last accepted; null when it refused.
    HICON shownIcon_ = nullptr;
    // The owner the icon was added with; the delete record must name the same window.
    HWND iconOwner_ = nullptr;
    UINT taskbarCreated_ = 0;
};

} // namespace tarnwick
