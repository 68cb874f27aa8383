#pragma once
// WindowList: the top-level windows of the desktop as the overlay opened over them, top of the
// Z-order first, for the outline under the pointer and the click that takes it
// (core/window_pick.h). Listed once per capture, after the overlay's first paint, so the frozen
// desktop is on the screen as fast as before; a window that closes afterwards is still taken by
// the rectangle it had.
//
// Listed: visible, not minimised, not cloaked (a window on another virtual desktop, a suspended
// Store app), not Tarnwick's own, not a click-through overlay (layered and transparent to the
// mouse, like a screen dimmer), not the shell's desktop behind everything. Their bounds are the
// frame DWM draws (no invisible resize border, no shadow) where DWM answers, the window's
// rectangle otherwise, clipped to the virtual screen.
#include <windows.h>

#include <optional>
#include <vector>

#include "core/desktop_geometry.h"
#include "core/window_pick.h"

namespace tarnwick {

class WindowList {
  public:
    // Lists the windows now; `virtualScreen` is the snapshot's area in screen pixels, and the
    // bounds are kept in client pixels (origin at its corner), as the overlay works.
    void Take(const PixelRect& virtualScreen);
    void Clear();
    bool Taken() const { return taken_; }
    const std::vector<ListedWindow>& TopFirst() const { return windows_; }

    // The window or monitor a click at that client pixel takes; with `deepestChild`, the deepest
    // visible child control of the window under it instead (its own rectangle, clipped to the
    // window's), found live, since controls are not listed; the window itself when it has gone.
    std::optional<PickTarget> TargetAt(PixelPoint client, bool deepestChild,
                                       const std::vector<DisplayMonitor>& monitorsOnClient) const;

  private:
    PixelRect virtualScreen_{};
    std::vector<ListedWindow> windows_;
    bool taken_ = false;
};

} // namespace tarnwick
