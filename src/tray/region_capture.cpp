/*
 * Forwards region captures to the capture output and asks for the virtual screen anew at each
 * call.
 */
#include "tray/region_capture.h"

#include "capture/desktop_snapshot.h"

namespace tarnwick {

PixelRect OutputRegionCapture::VirtualScreen() {
    return CurrentVirtualScreen();
}

bool OutputRegionCapture::CaptureRegion(const PixelRect& screenRect, CaptureFlags& flags) {
    return output_.CaptureRegion(screenRect, flags);
}

} // namespace tarnwick
