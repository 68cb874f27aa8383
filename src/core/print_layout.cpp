#include "core/print_layout.h"

#include <algorithm>

namespace tarnwick {
namespace {

// value * dpi / 96, rounded to nearest, never below 1 for a positive value: a one-pixel capture
// must not vanish on a low-resolution device.
std::int64_t ToPrinterPixels(std::int64_t value, std::int64_t dpi) {
    return std::max<std::int64_t>(1, (value * dpi + kPictureDpi / 2) / kPictureDpi);
}

} // namespace

PrintPlacement PlacePicture(int pictureWidth, int pictureHeight, int x, int y, const PrinterPage& page) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || page.dpiX <= 0 || page.dpiY <= 0)
        return {};
    const std::int64_t roomW = std::int64_t{page.width} - x;
    const std::int64_t roomH = std::int64_t{page.height} - y;
    if (x < 0 || y < 0 || roomW <= 0 || roomH <= 0)
        return {};

    std::int64_t w = ToPrinterPixels(pictureWidth, page.dpiX);
    std::int64_t h = ToPrinterPixels(pictureHeight, page.dpiY);
    if (w > roomW || h > roomH) {
        // The tighter side decides: compare roomW / w with roomH / h without dividing.
        if (roomW * h <= roomH * w) {
            h = std::max<std::int64_t>(1, h * roomW / w);
            w = roomW;
        } else {
            w = std::max<std::int64_t>(1, w * roomH / h);
            h = roomH;
        }
    }
    return {x, y, static_cast<int>(w), static_cast<int>(h)};
}

} // namespace tarnwick
