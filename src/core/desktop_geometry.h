#pragma once
// Where the overlay goes and how its coordinates map to the screen, from the monitors' rectangles
// alone. The virtual screen may start left of or above the primary monitor (negative origin), and
// monitors of different sizes leave parts of it that no monitor shows; the snapshot covers those too
// (they come out black), so one client pixel is always one snapshot pixel.
//
// Convention for every rectangle here: left and top are inside, right and bottom are one past the
// last pixel, exactly as in a Win32 RECT. Width = right - left.
#include <cstdint>
#include <span>

#include "core/selection_rect.h"

namespace tarnwick {

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// One monitor: the part of the virtual screen it shows, and the pixels per inch it is drawn at
// (96 at 100 %).
struct DisplayMonitor {
    PixelRect area;
    unsigned dpi = 96;
    bool operator==(const DisplayMonitor&) const = default;
};

// The monitor that shows the point, or, for a point no monitor shows (the space beside a smaller
// monitor), the nearest one; the first in the list where several are as near. Null for no monitor.
const DisplayMonitor* MonitorAt(PixelPoint point, std::span<const DisplayMonitor> monitors);

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const PointF&) const = default;
};

// The smallest rectangle holding every non-empty monitor; empty when there is none.
PixelRect VirtualScreenOf(std::span<const PixelRect> monitors);

// Whether a non-empty region lies wholly inside a non-empty screen: the one check that a rectangle
// captured without the overlay (the last region, stored by an earlier run perhaps) is still on
// today's virtual screen, which a monitor unplugged or a resolution lowered can leave it partly or
// wholly off.
bool RegionLiesWithin(const PixelRect& region, const PixelRect& screen);

// The overlay's client pixels as screen pixels: the virtual screen's origin is added. This is the
// menu anchor of a right press.
PointF ClientToScreenPixels(const PixelRect& virtualScreen, float clientX, float clientY);

// One coordinate of a mouse message, which carries only the low 16 bits of each (GET_X_LPARAM
// sign-extends them, so on a virtual screen more than 32767 pixels wide or high they wrap): the
// whole number with those low bits that lies nearest to `near`, a coordinate known to be within
// 32767 pixels of the true one (the pointer's last place). Exact for any pointer move of less than
// half the 16-bit range between two messages.
int UnwrapMouseCoordinate(std::int16_t low, int near);

// The part of a crop rectangle (in snapshot pixels, origin at the snapshot's top-left corner) that
// lies on a snapshot of the given size. Empty when nothing of it does, or when the crop is itself
// zero or negative in size.
PixelRect ClipCropToSnapshot(const CropRect& crop, int snapshotWidth, int snapshotHeight);

} // namespace tarnwick
