#pragma once
// Where a picture lands on the printed page. A picture's own size on paper is its size at 96 pixels
// per inch (the screen's nominal resolution), so a 480-pixel-wide capture prints 5 inches wide on
// any printer; when that would run past the printable area it shrinks, keeping its proportions.
#include <cstdint>

namespace tarnwick {

// Screen pixels per inch that a picture's own size refers to.
inline constexpr int kPictureDpi = 96;

struct PrinterPage {
    int dpiX = 0;   // LOGPIXELSX
    int dpiY = 0;   // LOGPIXELSY
    int width = 0;  // HORZRES: printable width in printer pixels
    int height = 0; // VERTRES: printable height in printer pixels
};

// A destination rectangle in printer pixels: top-left corner and size.
struct PrintPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const PrintPlacement&) const = default;
};

// The picture (in its own pixels) with its top-left corner at (x, y) printer pixels. Empty when the
// picture or the page has no size, or when (x, y) leaves no room on the page.
PrintPlacement PlacePicture(int pictureWidth, int pictureHeight, int x, int y, const PrinterPage& page);

} // namespace tarnwick
