#pragma once
// What the tray menu's window (TrayMenuWindow) asks of the window that hosts the tray (TrayWindow): the icon
// a mode command switches to, the Print Screen key its item turns on and off, the last region its item
// captures again, and the unload that is Exit's first step. TrayMenuWindow knows its host by this alone, so
// the host can hold TrayMenuWindow without the two depending on each other.
#include "core/capture_mode.h"

namespace tarnwick {

class ITrayHost {
  public:
    virtual ~ITrayHost() = default;
    // The tray icon to the mode's icon, right after SelectCaptureMode.
    virtual void SwitchTrayIcon(CaptureMode mode) = 0;
    // Takes the Print Screen key (true when it is now ours) or gives it back (false).
    [[nodiscard]] virtual bool UsePrintScreenKey(bool on) = 0;
    // The last delivered band again, in the ticked mode and without the overlay; the overlay
    // instead, as a left press opens it but with the focus only when `focusOverlay`, when there is
    // none on today's screen. Nothing while a capture is under way.
    virtual void CaptureLastRegion(bool focusOverlay) = 0;
    // Unloads the host, which removes the tray icon and gives the key back; nothing when it is not
    // loaded.
    virtual void Unload() = 0;
};

} // namespace tarnwick
