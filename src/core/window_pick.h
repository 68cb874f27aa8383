#pragma once
// What a click in the overlay takes: the window under the pointer, from the windows listed when the
// capture opened (top of the Z-order first), or the monitor under the pointer over the bare
// desktop. Plain numbers: the capture layer lists the windows (capture/window_list.h).
//
// Rectangles follow core/desktop_geometry.h (right and bottom one past the last pixel), in whatever
// coordinates the list and the monitors share; the overlay uses client pixels.
#include <cstdint>
#include <optional>
#include <span>

#include "core/desktop_geometry.h"
#include "core/selection_rect.h"

namespace tarnwick {

// One top-level window as the list saw it: where it showed, and the system's handle for it (as a
// number), so its child controls can be found under the pointer.
struct ListedWindow {
    PixelRect bounds;
    std::uintptr_t handle = 0;
    bool operator==(const ListedWindow&) const = default;
};

// The part of `r` that lies on `screen`; an empty rectangle when none does.
PixelRect ClipToScreen(const PixelRect& r, const PixelRect& screen);

// The first window of the list (the topmost) whose bounds hold the point; none over the desktop.
// A window partly under another is still the one under the pointer wherever it shows: its whole
// rectangle is taken, as the screen shows it, with whatever lies over it.
std::optional<std::size_t> WindowUnder(PixelPoint point, std::span<const ListedWindow> topFirst);

// What the outline shows and a click takes.
struct PickTarget {
    PixelRect rect;
    // The window's handle; 0 for a monitor.
    std::uintptr_t handle = 0;
    bool operator==(const PickTarget&) const = default;
};

// The window under the point, or else the monitor under it (the nearest one beside a smaller
// monitor); nothing when there is neither.
std::optional<PickTarget> PickAt(PixelPoint point, std::span<const ListedWindow> topFirst,
                                 std::span<const DisplayMonitor> monitors);

// The crop a drag over exactly that rectangle makes: the same pixels, file and numbering.
CropRect CropOf(const PixelRect& r);

} // namespace tarnwick
