#pragma once
// What the tray menu's window (TrayMenuWindow) asks of the window that hosts the tray (TrayWindow): a
// capture chosen from the menu, the Print Screen key its item turns on and off, and the unload that is
// Exit's first step. TrayMenuWindow knows its host by this alone, so the host can hold TrayMenuWindow
// without the two depending on each other.
#include "core/tray_logic.h"

namespace tarnwick {

class ITrayHost {
  public:
    virtual ~ITrayHost() = default;
    // What a capture chosen from the menu takes: the screen in the overlay, or the last delivered
    // band again without it.
    enum class MenuCapture { Overlay, LastRegion };
    // Starts a capture in the chosen mode, as the menu's items do: the overlay gets no focus, and
    // nothing reads the screen before the menu and its fade have gone. The last band falls back to
    // the overlay when there is none on today's screen.
    virtual void CaptureFromMenu(MenuCapture what) = 0;
    // A capture in `seconds`, with the tray icon counting down meanwhile; asked for again while one
    // counts, it starts again.
    virtual void CaptureAfterCountdown(int seconds) = 0;
    // Takes Print Screen and Shift+Print Screen, each that is free, and says which are now ours; or
    // gives both back (none is ours then).
    [[nodiscard]] virtual PrintScreenKeys UsePrintScreenKey(bool on) = 0;
    // Unloads the host, which removes the tray icon and gives the key back; nothing when it is not
    // loaded.
    virtual void Unload() = 0;
};

} // namespace tarnwick
