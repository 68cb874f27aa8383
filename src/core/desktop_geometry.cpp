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

const DisplayMonitor* MonitorAt(PixelPoint p, std::span<const DisplayMonitor> monitors) {
    const DisplayMonitor* nearest = nullptr;
    long long best = 0;
    for (const DisplayMonitor& m : monitors) {
        if (m.area.IsEmpty())
            continue;
        // How far the point lies outside the monitor on each axis (0 inside).
        const long long dx = std::max({0, m.area.left - p.x, p.x - (m.area.right - 1)});
        const long long dy = std::max({0, m.area.top - p.y, p.y - (m.area.bottom - 1)});
        const long long distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = &m;
            best = distance;
        }
        if (distance == 0)
            break;
    }
    return nearest;
}

bool RegionLiesWithin(const PixelRect& region, const PixelRect& screen) {
    return !region.IsEmpty() && !screen.IsEmpty() && region.left >= screen.left && region.top >= screen.top &&
           region.right <= screen.right && region.bottom <= screen.bottom;
}

PointF ClientToScreenPixels(const PixelRect& virtualScreen, float clientX, float clientY) {
    return {clientX + static_cast<float>(virtualScreen.left),
            clientY + static_cast<float>(virtualScreen.top)};
}

int UnwrapMouseCoordinate(std::int16_t low, int near) {
    // The step from `near` to the nearest number with those low bits, taken modulo 2^16 as a signed
    // 16-bit value (C++20 defines the narrowing as modular).
    const auto step = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned>(low) - static_cast<unsigned>(near)));
    return near + step;
}

PixelRect ClipCropToSnapshot(const CropRect& crop, int snapshotWidth, int snapshotHeight) {
    if (crop.width <= 0 || crop.height <= 0 || snapshotWidth <= 0 || snapshotHeight <= 0)
        return {};
    // int arithmetic: Left + Width can pass 32767 even though each fits in 16 bits.
    PixelRect r{std::max(0, int{crop.left}), std::max(0, int{crop.top}),
                std::min(snapshotWidth, int{crop.left} + int{crop.width}),
                std::min(snapshotHeight, int{crop.top} + int{crop.height})};
    if (r.IsEmpty())
        return {};
    return r;
}

} // namespace tarnwick
