#pragma once
// The frozen desktop of one capture: a memory bitmap kept selected into its own memory DC, so the
// overlay paints from it and the crop cuts from it without selecting anything in or out.
#include <windows.h>

#include <optional>

#include "core/desktop_geometry.h"
#include "core/selection_rect.h"
#include "imaging/dib_section.h"
#include "platform/handles.h"

namespace tarnwick {

// The virtual screen as it is now, in screen pixels: every monitor together, as the snapshot and the
// overlay cover it.
PixelRect CurrentVirtualScreen();
// The same look-up under the name the overlay calls it by.
inline PixelRect FindVirtualScreen() {
    return CurrentVirtualScreen();
}
// The widest and tallest area a snapshot takes. The crop rectangle cut from it has 16-bit sides,
// as do the mouse messages' client coordinates, so a larger snapshot could not be cut where the
// user aimed: it is refused instead, and the capture ends with its message.
inline constexpr int kMaxSnapshotSide = 32767;

// A crop cut out of the snapshot: the picture, and the part of the screen it shows (screen pixels),
// for whoever wants the same region again.
struct SnapshotCut {
    DibSection picture;
    PixelRect screenArea;
};

class DesktopSnapshot {
  public:
    DesktopSnapshot() = default;
    virtual ~DesktopSnapshot() = default;
    DesktopSnapshot(const DesktopSnapshot&) = delete;
    DesktopSnapshot& operator=(const DesktopSnapshot&) = delete;

    // One copy of that rectangle of the screen (virtual-screen pixels) into a new bitmap of its
    // size; false, with nothing held, when GDI refuses, or the rectangle is empty or has a side
    // longer than kMaxSnapshotSide. Virtual so a test can stand in for a screen that cannot be read
    // (a locked desktop), which this machine cannot make.
    virtual bool Take(const PixelRect& screenArea);
    // Holds a bitmap made elsewhere as the snapshot (a known picture, for instance).
    bool Adopt(unique_hbitmap bitmap);
    void Release();

    bool IsHeld() const { return select_.has_value(); }
    // Where the snapshot lies on the screen, in screen pixels (an adopted bitmap at the origin).
    const PixelRect& Area() const { return area_; }
    HDC DC() const { return dc_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The crop rectangle cut out unscaled into a new 24-bit DIB section: the one copy of the
    // capture, which the writers and the clipboard then read in place. The parts that lie off the
    // snapshot are left out; an empty section and an empty area when nothing is left (or nothing
    // is held), an empty section when GDI refuses.
    SnapshotCut CutOut(const CropRect& crop) const;
    // The part of the screen that cut shows (screen pixels); empty when it would show nothing.
    PixelRect ScreenAreaOf(const CropRect& crop) const;

  private:
    bool Hold(unique_hbitmap bitmap, unique_hdc dc);

    // Destroyed in reverse order: the bitmap is selected out before either is deleted.
    unique_hdc dc_;
    unique_hbitmap bitmap_;
    std::optional<SelectObjectGuard> select_;
    PixelRect area_{};
    int width_ = 0;
    int height_ = 0;
};

} // namespace tarnwick
