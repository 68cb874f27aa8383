#pragma once
// MarkedBand: the band's picture with the marks already in it, kept by the markup session from its
// first mark to the delivery. Each mark is drawn into it once, when it is finished (an undo draws
// them all again from the snapshot), so the live view copies from it and draws only the mark in
// progress, and the delivery takes it as it is: nothing is left to draw at the release. After every
// change it holds what MarkupCanvas::Flatten of the document gives of the band's cut-out, byte for
// byte.
//
// It has the snapshot's 32 bits a pixel (the window's), not the cut-out's 24: the live view is then
// one plain copy into the window, where a converting copy costs the whole rectangle's conversion
// (and, under Wine, a converted copy of all of it) however little of it the update region shows.
// The delivery's 24-bit picture is made from it as the cut-out is from the snapshot.
#include <windows.h>

#include <span>

#include "capture/markup_canvas.h"
#include "core/desktop_geometry.h"
#include "core/markup.h"
#include "imaging/dib_section.h"

namespace tarnwick {

class MarkedBand {
  public:
    // `canvas` draws the marks.
    explicit MarkedBand(MarkupCanvas& canvas) : canvas_(canvas) {}
    MarkedBand(const MarkedBand&) = delete;
    MarkedBand& operator=(const MarkedBand&) = delete;

    // Cuts `band` (snapshot pixels) from `snapshot`, which stays the band's unmarked pixels until
    // Drop or Take. False, with a trace line and nothing held, when the picture cannot be made.
    bool Start(HDC snapshot, const PixelRect& band);
    bool IsHeld() const { return picture_.IsHeld(); }

    // The document's last mark is new to the picture (just added, or redone).
    bool Added(const MarkupDocument& document);
    // Marks went (an undo): every mark in effect drawn again on the band's pixels cut again. Should
    // that cut fail, nothing is held (the delivery then marks its own cut).
    bool Rebuild(const MarkupDocument& document);
    // The live view: `dirty` (client pixels, where the snapshot's pixels lie too; the target's clip,
    // as a paint's rectangles are) repainted from the picture, `inProgress` drawn over it.
    bool Paint(HDC target, std::span<const PixelRect> dirty, const MarkupDocument& document,
               const Mark* inProgress);

    // The picture as the delivery's 24-bit section (made in `out`); nothing is held afterwards.
    // False, with `out` empty and nothing held, when there is none or it cannot be made.
    bool Take(DibSection& out);
    void Drop();

  private:
    // The band's unmarked pixels into the picture.
    bool Cut();
    MarkPicture Picture() const;

    MarkupCanvas& canvas_;
    DibSection32 picture_;
    HDC snapshot_ = nullptr;
    PixelPoint origin_{};
};

} // namespace tarnwick
