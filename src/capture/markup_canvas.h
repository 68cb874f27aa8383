#pragma once
// MarkupCanvas draws a capture's marks (core/markup.h): live into the overlay's window, over the
// band's pixels read from the snapshot, one changed rectangle at a time; and once, at the delivery,
// into the cut-out itself (the flattened picture every output is made from).
//
// Lines, arrows, ellipses, strokes and step circles are antialiased; text is the system's message
// font at the mark's size (its height in pixels), antialiased by GDI. Redactions come last, over
// every other mark whenever it was drawn: a redaction box (X) is filled to the pixel with its one
// colour, nothing blended at its edges; a mosaic box (B) is filled cell by cell with colours made
// only from the unmarked pixels just outside it (core/markup_mosaic.h), so what it covers reaches
// no output.
//
// Nothing is loaded before the first draw: the drawing layer's memory and the message font are made
// then, so a program that never marks a capture pays nothing for it.
#include <windows.h>

#include <memory>
#include <span>
#include <vector>

#include "core/desktop_geometry.h"
#include "core/markup.h"
#include "imaging/dib_section.h"
#include "imaging/outline_raster.h"

namespace tarnwick {

// A picture the canvas draws on in place: its pixels, and a DC that has it selected (for text).
struct MarkPicture {
    RasterTarget pixels;
    HDC dc = nullptr;
};

class MarkupCanvas {
  public:
    MarkupCanvas();
    ~MarkupCanvas();
    MarkupCanvas(const MarkupCanvas&) = delete;
    MarkupCanvas& operator=(const MarkupCanvas&) = delete;

    // The live view. Repaints each rectangle of `dirty` (client pixels) where it lies on the band:
    // the band's pixels from `snapshot` (one client pixel is one snapshot pixel), the document's
    // marks and `inProgress` (the mark being drawn, or null) over them, all clipped to the band,
    // whose top-left pixel is `bandOrigin` (client pixels; the band's size is the document's).
    // What lies off the band, and off the rectangles, is left as it is. False when nothing could be
    // drawn (a trace line says why). In a WM_PAINT, hand it the update region's rectangles
    // (GetUpdateRgn and GetRegionData before BeginPaint) rather than rcPaint: a moving arrow's
    // region is a thin diagonal whose bounding box is most of the band.
    bool DrawLive(HDC target, HDC snapshot, std::span<const PixelRect> dirty, PixelPoint bandOrigin,
                  const MarkupDocument& document, const Mark* inProgress);

    // The delivery: every mark of the document drawn into the picture (the band's pixels, its
    // top-left pixel band pixel (0, 0)), clipped to the picture. False, with a trace line, when the
    // picture could not be marked; the picture is then unchanged where no redaction lies, and
    // every redaction box is still filled (a failure never lets through what the user hid).
    bool Flatten(DibSection& picture, const MarkupDocument& document);

    // The band's picture kept marked through a session (capture/marked_band.h), so the delivery has
    // nothing left to draw and the live view only the mark in progress. Each leaves the picture
    // (the band's pixels, band pixel (0, 0) its top-left) what Flatten gives of the unmarked band,
    // byte for byte; `snapshot` shows the unmarked band at `bandOrigin` (the mosaics' rings are
    // read there). Flatten: every mark drawn (the band's pixels cut again first, after an undo).
    // DrawLast: the document's last mark drawn into a picture that holds all the others (after an
    // add or a redo), the redaction boxes it touches drawn again over it, and mosaics whose ring a
    // new redaction changed. False, with a trace line, when a mark could not be drawn.
    bool Flatten(const MarkPicture& picture, const MarkupDocument& document);
    bool DrawLast(const MarkPicture& picture, HDC snapshot, PixelPoint bandOrigin,
                  const MarkupDocument& document);
    // The live view from that picture: the rectangles of `dirty` (client pixels) on the band copied
    // from it in one copy of their bounds, with `inProgress` drawn over and the redactions over
    // that. `dirty` must be the target's clip (a paint's rectangles, PaintRects): nothing else
    // keeps the copy to them. The picture is drawn on for the copy and given back as it was.
    bool DrawLiveFrom(HDC target, const MarkPicture& picture, HDC snapshot, std::span<const PixelRect> dirty,
                      PixelPoint bandOrigin, const MarkupDocument& document, const Mark* inProgress);

    // A text mark's ink as the font draws it (band pixels), every line included.
    PixelRect TextBounds(const Mark& text);
    // Where the caret goes after the text's last character: a rectangle one line high.
    PixelRect TextCaret(const Mark& text);
    // As core's ChangedCover (core/markup_geometry.h), with text measured in its font: typing at the
    // end of a long text repaints its last line's end, not the whole text. Band pixels: add the
    // band's origin before invalidating them.
    void ChangedCover(const Mark* before, const Mark* after, const PixelRect& band,
                      std::vector<PixelRect>& out);

  private:
    class Impl;
    // Made at the first use.
    Impl& Use();
    std::unique_ptr<Impl> impl_;
};

} // namespace tarnwick
