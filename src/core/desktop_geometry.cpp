#include "core/desktop_geometry.h"

#include <algorithm>

namespace tarnwick {

PixelRect VirtualScreenOf(std::span<const PixelRect> monitors) {
    PixelRect all;
    bool any = false;
    for (const PixelRect& m : monitors) {
        if (m.IsEmpty())
            continue;
        if (!any) {
            all = m;
            any = true;
            continue;
        }
        all.left = std::min(all.left, m.left);
        all.top = std::min(all.top, m.top);
        all.right = std::max(all.right, m.right);
        all.bottom = std::max(all.bottom, m.bottom);
    }
    return all;
}

PointF ClientToScreenPixels(const PixelRect& virtualScreen, float clientX, float clientY,
                            float unitsPerPixelX, float unitsPerPixelY) {
    // A factor of 0 would only come from a broken screen object; treat it as pixels rather than
    // dividing by zero.
    const float fx = unitsPerPixelX > 0.0f ? unitsPerPixelX : 1.0f;
    const float fy = unitsPerPixelY > 0.0f ? unitsPerPixelY : 1.0f;
    return {clientX / fx + static_cast<float>(virtualScreen.left),
            clientY / fy + static_cast<float>(virtualScreen.top)};
}

PixelRect ClipCropToSnapshot(const CropRect& crop, int snapshotWidth, int snapshotHeight) {
    if (crop.Width <= 0 || crop.Height <= 0 || snapshotWidth <= 0 || snapshotHeight <= 0)
        return {};
    // int arithmetic: Left + Width can pass 32767 even though each fits in 16 bits.
    PixelRect r{std::max(0, int{crop.Left}), std::max(0, int{crop.Top}),
                std::min(snapshotWidth, int{crop.Left} + int{crop.Width}),
                std::min(snapshotHeight, int{crop.Top} + int{crop.Height})};
    if (r.IsEmpty())
        return {};
    return r;
}

} // namespace tarnwick
