/*
 * Lays out a row of buttons beside a band, finds the button under a point and picks the monitor a
 * band belongs to. The layout scales its lengths by the DPI, settles the outer box first and then
 * walks the buttons left to right from its corner, so the hit test needs only the stored boxes. No
 * state is kept: a layout is a plain value, to be made anew when the band, the monitor or the DPI
 * changes.
 */
#include "core/markup_toolbar.h"

#include <algorithm>
#include <cstdint>

#include "core/overlay_aids.h"

namespace tarnwick {
namespace {

// `preferred` if the length fits between low and high there, else `flipped` if it fits there,
// else nullopt.
std::optional<int> FitEither(int preferred, int flipped, int length, int low, int high) {
    if (preferred >= low && preferred + length <= high)
        return preferred;
    if (flipped >= low && flipped + length <= high)
        return flipped;
    return std::nullopt;
}

std::int64_t SharedPixels(const PixelRect& a, const PixelRect& b) {
    // Both sides are tested below because two negative ones, from rectangles apart on both axes,
    // would multiply to a positive area.
    const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

ToolbarMetrics ToolbarAtDpi(unsigned dpi) {
    // The aids' rounding, so the toolbar and the size label grow together.
    return {ScaleAidLength(toolbar::kButton, dpi), ScaleAidLength(toolbar::kGap, dpi),
            ScaleAidLength(toolbar::kPad, dpi), ScaleAidLength(toolbar::kSeparator, dpi),
            ScaleAidLength(toolbar::kMargin, dpi)};
}

MarkupToolbar LayOutMarkupToolbar(const PixelRect& band, const PixelRect& monitor, unsigned dpi) {
    MarkupToolbar bar;
    bar.metrics = ToolbarAtDpi(dpi);
    const ToolbarMetrics& m = bar.metrics;
    const int count = static_cast<int>(kToolbarButtons);
    // The separator replaces the gap after the last tool, hence count - 2 gaps. Ten buttons at 96
    // DPI would take 6 + 240 + 16 + 8 = 270 pixels.
    const int width = 2 * m.pad + count * m.button + (count - 2) * m.gap + m.separator;
    const int height = 2 * m.pad + m.button;

    const int below = band.bottom + m.margin;
    const int above = band.top - m.margin - height;
    int top = 0;
    if (const std::optional<int> outside = FitEither(below, above, height, monitor.top, monitor.bottom)) {
        top = *outside;
    } else {
        // The band fills the monitor's height: over the band's bottom edge, on the monitor.
        top = std::min(band.bottom, monitor.bottom) - m.margin - height;
        top = std::max(top, monitor.top);
    }
    int left = std::min(band.left, monitor.right - width);
    // Applied after the right-hand limit, so the left edge wins when both cannot hold.
    left = std::max(left, monitor.left);
    bar.box = {left, top, left + width, top + height};

    int x = left + m.pad;
    const int y = top + m.pad;
    for (std::size_t i = 0; i < kToolbarButtons; ++i) {
        ToolbarButton& b = bar.buttons[i];
        b.box = {x, y, x + m.button, y + m.button};
        // An empty `tool` is what tells a swatch from a tool button; the swatches count palette
        // entries from 0.
        if (i < kMarkToolCount)
            b.tool = kMarkTools[i];
        else
            b.colorIndex = i - kMarkToolCount;
        x += m.button + (i + 1 == kMarkToolCount ? m.separator : m.gap);
    }
    return bar;
}

std::optional<ToolbarButton> ToolbarButtonAt(const MarkupToolbar& bar, PixelPoint at) {
    for (const ToolbarButton& b : bar.buttons)
        if (at.x >= b.box.left && at.x < b.box.right && at.y >= b.box.top && at.y < b.box.bottom)
            return b;
    return std::nullopt;
}

const DisplayMonitor* BandMonitor(const PixelRect& band, std::span<const DisplayMonitor> monitors) {
    const DisplayMonitor* best = nullptr;
    std::int64_t most = 0;
    for (const DisplayMonitor& m : monitors) {
        const std::int64_t shared = SharedPixels(band, m.area);
        // Strictly more, so the first of equals stays and a monitor sharing nothing is not chosen
        // here.
        if (shared > most) {
            most = shared;
            best = &m;
        }
    }
    return best ? best : MonitorAt({band.left, band.top}, monitors);
}

} // namespace tarnwick
