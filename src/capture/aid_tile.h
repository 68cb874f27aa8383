#pragma once
// A small 32-bit top-down DIB section kept selected into a memory DC of its own, with the label
// font in it where GDI may draw a line of text there: an aid (the magnifier, the size label) is
// composed here, by our own pixel writes (and GDI's text where the glyph cells cannot stand in), and
// put on the window with one BitBlt. Every call on the window's
// DC goes through the window system's drawing engine at a few microseconds each (under Wine, with
// the window surface locked and its changed bounds kept); writes to our own memory do not.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "imaging/dib_section.h"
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

    bool IsHeld() const { return picture_.IsHeld(); }
    HDC DC() const { return picture_.DC(); }
    int Width() const { return picture_.Width(); }
    int Height() const { return picture_.Height(); }
    // Row y of the pixels, 0x00RRGGBB each. GDI may still be drawing into the section: GdiFlush
    // before reading or writing what a GDI call on DC() drew.
    std::uint32_t* Row(int y) const {
        return reinterpret_cast<std::uint32_t*>(picture_.Bits() + y * picture_.Stride());
    }

  private:
    DibSection32 picture_;
    // Destroyed before the picture: the font leaves the DC before the DC goes.
    std::optional<SelectObjectGuard> selectFont_;
    HFONT font_ = nullptr;
    Align align_ = Align::Left;
};

} // namespace tarnwick
