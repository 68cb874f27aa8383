#include "tray/region_capture.h"

#include <cstdint>
#include <limits>

#include "core/last_region.h"

namespace tarnwick {

PixelRect OutputRegionCapture::VirtualScreen() {
    return FindVirtualScreen();
}

bool OutputRegionCapture::CaptureRegion(const PixelRect& screenRect, ShowInTray& flags) {
    constexpr int kCropMax = std::numeric_limits<std::int16_t>::max();
    if (output_.IsDelivering() || snapshot_.IsHeld() || !RegionLiesWithin(screenRect, FindVirtualScreen()) ||
        screenRect.Width() > kCropMax || screenRect.Height() > kCropMax)
        return false;
    // Only the rectangle itself is read from the screen; the crop is then the whole snapshot.
    if (!snapshot_.Take(screenRect))
        return false;
    const CropRect crop{0, 0, static_cast<std::int16_t>(screenRect.Width()),
                        static_cast<std::int16_t>(screenRect.Height())};
    output_.Deliver(crop, flags);
    return true;
}

} // namespace tarnwick
