#pragma once
// TrayMenuWindow, the hidden window whose menu bar's first menu is the tray menu. The ticks of the menu's
// items are the program's state of AutoStart, of the Print Screen key's, Save as PNG's and
// Notifications' stored choices and of the mode a left press captures in; the items' commands
// arrive here as WM_COMMAND once the menu has closed.
#include <windows.h>

#include "capture/overlay_control.h"
#include "core/capture_mode.h"
#include "core/output_options.h"
#include "core/tray_logic.h"
#include "core/user_texts.h"
#include "platform/window.h"
#include "services/application.h"
#include "services/folder_picker.h"
#include "services/message_box.h"
#include "services/user_settings.h"
#include "tray/about_box.h"
#include "tray/autostart_key.h"
#include "tray/print_screen_key.h"
#include "tray/taskbar_menu.h"
#include "tray/tray_host.h"

namespace tarnwick {

class TrayMenuWindow final : public Window {
  public:
    // `host` switches the tray icon for the mode commands, holds the Print Screen key and is what
    // "Exit" unloads first; the overlay is what a mode command opens, once `menuPlatform` sees the
    // closed menu's fade gone, and `trayMenu` is the menu a right press inside that overlay shows;
    // `options` takes the Save as PNG and Notifications ticks, which the delivery and the balloon
    // read, and the folder and names "Save Folder…" and "Name by Date and Time" choose; `snipping`
    // says whether Windows keeps the Print Screen key for itself; `folderPicker` is the system's
    // folder picker.
    TrayMenuWindow(HINSTANCE instance, ITrayHost& host, ITrayMenu& trayMenu, IApplication& app,
                   IMessageBox& messages, UserSettings& settings, CaptureFlags& state, OutputOptions& options,
                   const AutoStartKey& autostart, AboutBox& about, IMenuPlatform& menuPlatform,
                   IOverlay& overlay, const SnippingToolSetting& snipping, IFolderPicker& folderPicker);

    // A capture chosen from the menu waits for the menu's fade-out, for kFadeWaitMs at the most,
    // and then for kFadeSettleMs more while what lay under it is drawn again; checked every
    // kFadePollMs. While a menu of this thread is open it waits for that menu to close first.
    static constexpr UINT_PTR kFadeTimer = 1;
    static constexpr UINT kFadePollMs = 15;
    static constexpr ULONGLONG kFadeSettleMs = 40;
    static constexpr ULONGLONG kFadeWaitMs = 300;
    ~TrayMenuWindow() override;

    // Creates the hidden window with its menu bar from the resources.
    bool Load();
    void Unload() { Destroy(); }

    // GetSubMenu(GetMenu(TrayMenuWindow), 0); null when TrayMenuWindow is not loaded.
    HMENU TrayMenu() const;

    bool AutoStartTicked() const;
    void SetAutoStartTick(bool ticked);
    ModeTicks ModeTicksNow() const;
    void SetModeTicks(ModeTicks ticks);
    bool PrintScreenTicked() const;
    void SetPrintScreenTick(bool ticked);
    // The Save as PNG tick and the delivery's option together, so the two never differ.
    bool SavePngTicked() const;
    void SetSavePng(bool on);
    // The Notifications tick and OutputOptions::notifications together.
    bool NotificationsTicked() const;
    void SetNotifications(bool on);
    // The "Name by Date and Time" tick and OutputOptions::dateNames together.
    bool DateNamesTicked() const;
    void SetDateNames(bool on);
    // The folder files go to (OutputOptions::saveFolder); empty for the desktop.
    void SetSaveFolder(std::wstring folder) { options_.saveFolder = std::move(folder); }

    // A capture asked for while a menu is open (the Print Screen key inside the menu's loop): it
    // opens, with the focus as from the key, once the menu has closed and its fade has gone. With
    // `lastRegion` (Shift+Print Screen) the host captures the last band again then instead.
    void OpenAfterMenu(bool lastRegion = false);
    // Drops a capture still waiting for a menu or its fade: the tray menu opened again is the
    // user's next step, and a capture under way is dropped when it opens.
    void DropWaitingCapture();
    bool CaptureWaiting() const { return fadeDeadline_ != 0; }

    // The items' Click handlers.
    void ModeClick(CaptureMode mode);
    void AutoStartClick();
    void PrintScreenClick();
    void SavePngClick();
    void NotificationsClick();
    // "Save Folder…": the system's folder picker at the current folder; the choice is stored.
    void SaveFolderClick();
    void DateNamesClick();
    // "Capture Last Region": the host captures the last band once the menu and its fade are gone.
    void LastRegionClick();
    void AboutClick();
    // Unloads the host (removing the icon), TrayMenuWindow, the overlay, the printing window and the About
    // box, in that order, then ends the program's message loop.
    void ExitClick();

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    bool Ticked(UINT id) const;
    void Tick(UINT id, bool ticked);
    void OnCommand(UINT id);
    // What a capture chosen from the menu (or asked for inside it) does once the menu and its fade
    // are gone: open the overlay, or have the host capture the last band again.
    enum class AfterFade { OpenOverlay, CaptureLastRegion };
    // Does it now, or once the menu and its fade are gone.
    void OpenWhenMenuHasFaded(bool focus, AfterFade what = AfterFade::OpenOverlay);
    void OnFadeTimer();
    void StopWaiting();
    void RunAfterFade();

    HINSTANCE instance_;
    ITrayHost& host_;
    ITrayMenu& trayMenu_;
    IApplication& app_;
    IMessageBox& messages_;
    UserSettings& settings_;
    CaptureFlags& state_;
    OutputOptions& options_;
    const AutoStartKey& autostart_;
    AboutBox& about_;
    IMenuPlatform& menuPlatform_;
    IOverlay& overlay_;
    const SnippingToolSetting& snipping_;
    IFolderPicker& folderPicker_;
    // The picker's own loop still lets the tray menu open: a second picker is not stacked on it.
    bool pickingFolder_ = false;
    ULONGLONG fadeDeadline_ = 0;                   // non-zero while a capture waits for the fade
    ULONGLONG fadeGoneSince_ = 0;                  // when the fade was first seen gone, while waiting
    bool focusWhenOpen_ = false;                   // the waiting capture's focusAndProcessMessages
    AfterFade afterFade_ = AfterFade::OpenOverlay; // what the waiting capture does
};

} // namespace tarnwick
