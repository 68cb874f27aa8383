#pragma once
// TrayMenuWindow, the hidden window whose menu bar's first menu is the tray menu. Its items' ticks show
// the user's choices (TrayChoices): AutoStart, the Print Screen key, Save as PNG, Notifications and the
// mode a left press captures in. The items' commands arrive here as WM_COMMAND once the menu has
// closed; each changes its choice, stores it and ticks the menu again.
#include <windows.h>

#include "core/capture_mode.h"
#include "platform/window.h"
#include "services/folder_picker.h"
#include "tray/tray_services.h"

namespace tarnwick {

class AboutBox;
class ITrayHost;
struct OnOffSetting;
struct OutputOptions;

class TrayMenuWindow final : public Window {
  public:
    // `services` has the choices the items change and show, and the store they go to; `host` starts
    // the captures the items choose, holds the Print Screen key and is what "Exit" unloads first;
    // `about` is the About box; `folderPicker` is the system's folder picker "Save Folder…" opens.
    TrayMenuWindow(const TrayServices& services, ITrayHost& host, AboutBox& about,
                   IFolderPicker& folderPicker);
    ~TrayMenuWindow() override;

    // Creates the hidden window with its menu bar from the resources.
    bool Load();
    void Unload() { Destroy(); }

    // GetSubMenu(GetMenu(TrayMenuWindow), 0); null when TrayMenuWindow is not loaded.
    HMENU TrayMenu() const;

    // Ticks every item as the choices now are.
    void ShowChoices();

    // The items' Click handlers.
    void ModeClick(CaptureMode mode);
    void AutoStartClick();
    void PrintScreenClick();
    void SavePngClick();
    void NotificationsClick();
    // "Mark Up Before Delivering": every release opens markup, as one with Ctrl held does.
    void MarkUpClick();
    // "Save Folder…": the system's folder picker at the current folder; the choice is stored.
    void SaveFolderClick();
    // "Name by Date and Time".
    void DateNamesClick();
    // "Capture Last Region": the last band again, once the menu and its fade are gone.
    void LastRegionClick();
    // "Capture in 3 Seconds", "Capture in 10 Seconds".
    void CountdownClick(int seconds);
    void AboutClick();
    // Unloads the host (removing the icon), TrayMenuWindow, the overlay (which drops a capture under way)
    // and the About box, in that order, then ends the program's message loop.
    void ExitClick();

  protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void Tick(UINT id, bool ticked);
    // An on/off choice beside the mode turned over, stored and ticked.
    void Toggle(bool OutputOptions::*choice, const OnOffSetting& setting);
    void OnCommand(UINT id);

    TrayServices services_;
    ITrayHost& host_;
    AboutBox& about_;
    IFolderPicker& folderPicker_;
    // The picker's own loop still lets the tray menu open: a second picker is not stacked on it.
    bool pickingFolder_ = false;
};

} // namespace tarnwick
