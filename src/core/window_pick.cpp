/*
 * Turns a pointer position into the rectangle a click takes, and a rectangle into a crop. PickAt
 * asks WindowUnder first and MonitorAt only when no listed window holds the point. The window list
 * is searched in the order given, so the caller must keep it topmost first.
 */
#include "core/window_pick.h"

#include <algorithm>

namespace tarnwick {

PixelRect ClipToScreen(const PixelRect& r, const PixelRect& screen) {
    const PixelRect clipped{std::max(r.left, screen.left), std::max(r.top, screen.top),
                            std::min(r.right, screen.right), std::min(r.bottom, screen.bottom)};
    // Rectangles that don't meet give crossed edges: x from 0 to 10 on a screen starting at 20
    // gives left 20, right 10.
    return clipped.IsEmpty() ? PixelRect{} : clipped;
}

std::optional<std::size_t> WindowUnder(PixelPoint point, std::span<const ListedWindow> topFirst) {
    for (std::size_t i = 0; i < topFirst.size(); ++i) {
        const PixelRect& b = topFirst[i].bounds;
        // Of two windows that meet at x = 100, only the right one holds that column.
        if (point.x >= b.left && point.x < b.right && point.y >= b.top && point.y < b.bottom)
            return i;
    }
    return std::nullopt;
}

std::optional<PickTarget> PickAt(PixelPoint point, std::span<const ListedWindow> topFirst,
                                 std::span<const DisplayMonitor> monitors) {
    if (const std::optional<std::size_t> i = WindowUnder(point, topFirst))
        return PickTarget{topFirst[*i].bounds, topFirst[*i].handle};
    if (const DisplayMonitor* m = MonitorAt(point, monitors))
        return PickTarget{m->area, 0};
    return std::nullopt;
}

CropRect CropOf(const PixelRect& r) {
    // Each value must fit in 16 signed bits.
    return {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
            static_cast<std::int16_t>(r.Width()), static_cast<std::int16_t>(r.Height())};
}

} // namespace tarnwick
