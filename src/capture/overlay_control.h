#pragma once
// What the tray needs of the capture overlay, and what the overlay needs of the tray: the tray
// opens the overlay, and a right press in the overlay opens the tray menu. The two meet only
// through these, so either side can be stood in for in tests.
#include "core/desktop_geometry.h"

namespace tarnwick {

class ITrayMenu {
  public:
    virtual ~ITrayMenu() = default;
    // Unloads the overlay and shows the tray menu above `screenPoint`, the right press in the overlay
    // (screen pixels); returns once the menu has closed.
    virtual void ShowTrayMenuAt(PointF screenPoint) = 0;
};

class IOverlay {
  public:
    virtual ~IOverlay() = default;
    // Shows CaptureOverlay without waiting (loading it first: defaults, snapshot). Does nothing while a
    // capture is being delivered.
    // `menu` is the tray menu a right press inside it opens, for as long as this capture lasts.
    // The tray press passes focusAndProcessMessages true: the overlay then gets the focus and
    // pending messages are processed.
    virtual void Open(ITrayMenu& menu, bool focusAndProcessMessages) = 0;
    // Opens it as Open does with `screenRect` (screen pixels) already released into markup, as a
    // release with Ctrl held there would: the last region marked up before its delivery. False,
    // with nothing opened, when the rectangle does not lie wholly on today's screen; true when
    // opened, and while a capture is open or being delivered (nothing is done then).
    virtual bool OpenMarkingUp(ITrayMenu& menu, bool focusAndProcessMessages,
                               const PixelRect& screenRect) = 0;
    // Unloads CaptureOverlay; a capture under way is dropped. Does nothing when it is not loaded.
    virtual void Unload() = 0;
    virtual bool IsLoaded() const = 0;
    // From the opening to the end of the capture's delivery and print job, the overlay loaded or
    // not: no other capture may start, nor change the mode flags, meanwhile.
    virtual bool IsCapturing() const = 0;
};

} // namespace tarnwick
