#pragma once
// Form2, the hidden window whose menu bar's first menu is the tray menu. The ticks of the menu's
// items are the program's state of AutoStart, of the mode a left press captures in and of the
// balloons after a delivery; the items' commands arrive here as WM_COMMAND once the menu has
// closed.
#include <windows.h>

#include "capture/overlay_control.h"
#include "core/capture_mode.h"
#include "core/output_options.h"
#include "core/tray_logic.h"
#include "core/user_texts.h"
#include "platform/window.h"
#include "services/application.h"
#include "services/message_box.h"
#include "services/settings_store.h"
#include "tray/about_box.h"
#include "tray/autostart_key.h"
#include "tray/print_screen_key.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_host.h"

namespace tarnwick {

class Form2 final : public Window {
  public:
    // `host` switches the tray icon for the mode commands, holds the Print Screen key and is what
    // "Exit" unloads first; the overlay is what a mode command opens, once `menuPlatform` sees the
    // closed menu's fade gone, and `trayMenu` is the menu a right press inside that overlay shows.
    // "Notifications" writes `options`; `snipping` says whether Windows keeps the Print Screen key.
    Form2(HINSTANCE instance, ITrayHost& host, ITrayMenu& trayMenu, IApplication& app, IMessageBox& messages,
          RegistrySettingsStore& settings, ShowInTray& state, const AutoStartKey& autostart, FrmAbout& about,
          IMenuPlatform& menuPlatform, IOverlay& overlay, OutputOptions& options,
          const SnippingToolSetting& snipping);

    // A capture chosen from the menu waits for the menu's fade-out, for kFadeWaitMs at the most,
    // and then for kFadeSettleMs more while what lay under it is drawn again; checked every
    // kFadePollMs.
    static constexpr UINT_PTR kFadeTimer = 1;
    static constexpr UINT kFadePollMs = 15;
    static constexpr ULONGLONG kFadeSettleMs = 40;
    static constexpr ULONGLONG kFadeWaitMs = 300;
    ~Form2() override;

    // Creates the hidden window with its menu bar from the resources.
    bool Load();
    void Unload() { Destroy(); }

    // GetSubMenu(GetMenu(Form2), 0); null when Form2 is not loaded.
    HMENU TrayMenu() const;

    bool AutoStartTicked() const;
    void SetAutoStartTick(bool ticked);
    ModeTicks ModeTicksNow() const;
    void SetModeTicks(ModeTicks ticks);
    bool PrintScreenTicked() const;
    void SetPrintScreenTick(bool ticked);
    bool NotificationsTicked() const;
    // The start-up's choice: the tick and OutputOptions::notifications.
    void RestoreNotifications(bool on);

    // The items' Click handlers.
    void ModeClick(CaptureMode mode);
    void AutoStartClick();
    void PrintScreenClick();
    void NotificationsClick();
    // "Capture Last Region": the host captures the last band once the menu's fade is gone.
    void LastRegionClick();
    void AboutClick();
    // Unloads the host (removing the icon), Form2, the overlay, the printing window and the About
    // box, in that order, then ends the program's message loop.
    void ExitClick();

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    bool Ticked(UINT id) const;
    void Tick(UINT id, bool ticked);
    void OnCommand(UINT id);
    // What a command chosen from the menu does once the menu's fade is gone.
    enum class AfterFade { OpenOverlay, CaptureLastRegion };
    // Does it now, or once the fade is gone.
    void OpenWhenMenuHasFaded(AfterFade what = AfterFade::OpenOverlay);
    void OnFadeTimer();
    void RunAfterFade(AfterFade what);

    HINSTANCE instance_;
    ITrayHost& host_;
    ITrayMenu& trayMenu_;
    IApplication& app_;
    IMessageBox& messages_;
    RegistrySettingsStore& settings_;
    ShowInTray& state_;
    const AutoStartKey& autostart_;
    FrmAbout& about_;
    IMenuPlatform& menuPlatform_;
    IOverlay& overlay_;
    OutputOptions& options_;
    const SnippingToolSetting& snipping_;
    AfterFade afterFade_ = AfterFade::OpenOverlay;
    ULONGLONG fadeDeadline_ = 0;  // non-zero while a capture waits for the fade
    ULONGLONG fadeGoneSince_ = 0; // when the fade was first seen gone, while waiting
};

} // namespace tarnwick
