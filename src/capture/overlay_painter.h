#pragma once
// Draws the overlay's aiming aids (the two-tone band, the size label, the magnifier) onto the
// overlay's paint DC, over the snapshot the overlay has already painted there, at the size they
// have on the monitor's DPI (core/overlay_aids.h gives the lengths). The snapshot's DC is
// only ever read (the magnifier's pixels come from it), so nothing drawn here can reach a capture.
//
// A pointer move repaints every aid, and each drawing call on the window's DC costs a few
// microseconds through the window system's drawing engine (under Wine, with the window surface
// locked and its changed bounds kept): the magnifier is composed by our own pixel writes in a tile
// of its own and put on the window with one BitBlt, and the band's four edges are one region filled
// once. The two lines of text are copied from glyphs rendered once per capture (capture/glyph_cells.h)
// when those give exactly GDI's pixels: the label is then composed in a small tile of its own and
// put on the window with one BitBlt. Otherwise both lines are GDI's, the label straight onto the
// window.
// Aids outside the paint's rectangle are not drawn at all.
#include <windows.h>

#include <array>
#include <climits>
#include <optional>
#include <string>

#include "capture/aid_tile.h"
#include "capture/glyph_cells.h"
#include "core/overlay_aids.h"
#include "platform/dpi.h"
#include "platform/handles.h"

namespace tarnwick {

// One frame of aids, in client pixels. Empty rectangles and an absent magnifier draw nothing.
struct OverlayScene {
    PixelRect outline;
    PixelRect label;
    std::wstring labelText;
    std::optional<Magnifier> magnifier;
    std::wstring position;
    // The window a click would take (before the first press), drawn solid and thick in kPick.
    PixelRect pick{};
};

class OverlayPainter {
  public:
    static constexpr COLORREF kDark = RGB(0, 0, 0);
    static constexpr COLORREF kLight = RGB(255, 255, 255);
    static constexpr COLORREF kPick = RGB(0, 120, 215);
    // Between a label's text and its edge, at 96 DPI.
    static constexpr int kPadX = 4;
    static constexpr int kPadY = 1;
    // The label font's height in pixels at 96 DPI (9 points).
    static constexpr int kFontHeight = 12;

    explicit OverlayPainter(UINT dpi = kBaseDpi);
    OverlayPainter(const OverlayPainter&) = delete;
    OverlayPainter& operator=(const OverlayPainter&) = delete;

    // Draws for a monitor of that DPI from now on: font, dashes and magnifier at its size. Cheap
    // when the DPI is the one already set.
    void SetDpi(UINT dpi);
    UINT Dpi() const { return dpi_; }
    const AidsMetrics& Metrics() const { return metrics_; }
    // The label font at the DPI set (null when GDI refused it).
    HFONT Font() const { return font_.get(); }

    // The label's size for that text, padding included.
    PixelPoint LabelSize(const std::wstring& text) const;
    // The magnifier's position strip: one line of the label font.
    int InfoHeight() const { return lineHeight_ + 2 * padY_; }

    // Draws the aids that reach into `bounds` (the paint's rectangle; by default everywhere). The
    // target DC's state is left as it was.
    void Paint(HDC target, HDC snapshot, const OverlayScene& scene,
               const PixelRect& bounds = {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    // The tiles the aids are composed in, and the glyph cells, are given back (at a capture's end);
    // the next paint makes them again.
    void ReleaseTiles();
    // How many lines of text were drawn from the glyph cells rather than by GDI: what shows that a
    // paint took the cheap path.
    unsigned TextsFromCells() const { return textsFromCells_; }

  private:
    void PaintBand(HDC target, const PixelRect& outline, const PixelRect& bounds) const;
    void PaintPick(HDC target, const PixelRect& pick) const;
    void PaintLabel(HDC target, const PixelRect& box, const std::wstring& text);
    // The cells made at the first paint after a release; none when GDI's drawing must be kept.
    const GlyphCells* Cells();
    void PaintMagnifier(HDC target, HDC snapshot, const Magnifier& m, const std::wstring& text);

    UINT dpi_ = 0;
    AidsMetrics metrics_;
    int padX_ = kPadX;
    int padY_ = kPadY;
    unique_hfont font_;
    // Dashes of both tones, tiled from the DC's origin.
    unique_hbrush dashes_;
    unique_hbrush pickBrush_;
    // A DC of its own for measuring, so the measure needs no paint under way.
    unique_hdc measure_;
    std::optional<SelectObjectGuard> measureFont_;
    int lineHeight_ = 0;
    // The font's advance widths of the printable ASCII characters and of U+00D7, which the labels
    // are made of: a label's width is their sum (GDI's own measure, without a call per move).
    static constexpr wchar_t kFirstMeasured = L' ';
    static constexpr wchar_t kLastMeasured = L'~';
    std::array<int, kLastMeasured - kFirstMeasured + 1> widths_{};
    int timesWidth_ = 0;
    bool widthsKnown_ = false;

    enum class CellsState { Untried, Made, Refused };
    CellsState cellsState_ = CellsState::Untried;
    GlyphCells cells_;
    unsigned textsFromCells_ = 0;

    // After the font: they hold it selected.
    AidTile magnifierTile_;
    AidTile labelTile_;
};

} // namespace tarnwick
