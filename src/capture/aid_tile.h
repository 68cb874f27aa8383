#pragma once
// A small 32-bit top-down DIB section kept selected into a memory DC of its own, with the label
// font in it: one aid (the magnifier, the size label, a run of dashes) is composed here, by our
// own pixel writes or by GDI, and put on the window with one BitBlt. Every call on the window's
// DC goes through the window system's drawing engine at a few microseconds each (under Wine, with
// the window surface locked and its changed bounds kept); writes to our own memory do not.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/handles.h"

namespace tarnwick {

class AidTile {
  public:
    // How the tile's DC draws text: light on dark, from the left or centred on the pen.
    enum class Align { Left, Centre };

    AidTile() = default;
    AidTile(const AidTile&) = delete;
    AidTile& operator=(const AidTile&) = delete;

    enum class Reserved {
        Failed, // GDI refused: nothing is held
        Kept,   // the tile as it was, with what was last drawn in it
        Made,   // a new tile: nothing drawn in it yet
    };

    // Holds at least `width` x `height` pixels with `font` selected (none: no font): the tile is
    // made anew only when it must grow, or for another font or alignment.
    Reserved Reserve(int width, int height, HFONT font, Align align);
    // Everything given back; the next Reserve makes the tile anew.
    void Release();

    bool IsHeld() const { return bits_ != nullptr; }
    HDC DC() const { return dc_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row y of the pixels, 0x00RRGGBB each. GDI may still be drawing into the section: GdiFlush
    // before reading or writing what a GDI call on DC() drew.
    std::uint32_t* Row(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * width_; }

  private:
    // Destroyed in reverse order: font and bitmap leave the DC before any of them goes.
    unique_hdc dc_;
    unique_hbitmap bitmap_;
    std::optional<SelectObjectGuard> selectBitmap_;
    std::optional<SelectObjectGuard> selectFont_;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    HFONT font_ = nullptr;
    Align align_ = Align::Left;
};

} // namespace tarnwick
