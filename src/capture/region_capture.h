#pragma once
// The front door of "Capture Last Region" and Shift+Print Screen: a rectangle of the screen
// captured at once, without the overlay, and delivered as a capture from the overlay would be.
// CaptureOutput is the one that does it; the tray holds it by this interface so its tests can
// stand in for the screen.
#include "core/capture_mode.h"
#include "core/desktop_geometry.h"

namespace tarnwick {

class IRegionCapture {
  public:
    virtual ~IRegionCapture() = default;
    // Snapshots `screenRect` (screen pixels), cuts it and delivers it as a capture from the overlay
    // in the mode `flags` was set to would be (the delivery's observer is told). False, with nothing
    // done and no flag touched, when the rectangle does not lie wholly on today's virtual screen or
    // the screen could not be read: the caller then opens the overlay instead. Returns when the
    // delivery and its print job are over.
    virtual bool CaptureRegion(const PixelRect& screenRect, CaptureFlags& flags) = 0;
};

} // namespace tarnwick
