#pragma once
// Where a mark's ink goes, as plain numbers: the box of a dragged box, the arrow's head, the outline
// of an ellipse, everything a mark may touch (for the repaint of what changed) and the redaction
// boxes' place. Band pixels, as in core/markup.h. The canvas fills exactly these shapes.
#include <array>
#include <cstddef>
#include <vector>

#include "core/desktop_geometry.h"
#include "core/markup.h"

namespace tarnwick {

// The pixels between a dragged shape's two points: left and top the smaller coordinates, right and
// bottom the larger (one past the last pixel), so a drag from (10, 10) to (20, 20) covers 10..19.
PixelRect MarkBox(const Mark& mark);

// The arrow's shaft runs from the drag's start to the head's base; the head is a filled triangle
// whose tip is the drag's end. The head is about four line widths long (at least 10 pixels) and
// never more than 60 % of the whole length, so a short arrow is still an arrow.
struct ArrowShape {
    PointF shaftStart;
    PointF shaftEnd;
    // tip, then the base's two corners.
    std::array<PointF, 3> head;
};
ArrowShape ArrowGeometry(const Mark& mark);

// The ellipse inscribed in the mark's box, as a closed polygon through the middle of its outline
// (its line lies inside the box), fine enough that no chord is more than a quarter pixel off the
// curve; `grow` pixels further out (or in, when negative), for the outline's edges.
std::vector<PointF> EllipsePolygon(const Mark& mark, float grow = 0.0f);

// The step circle: its centre is the point placed, its diameter the mark's size.
struct StepCircle {
    PointF centre;
    float radius = 0.0f;
};
StepCircle StepGeometry(const Mark& mark);

// Every pixel the mark may change, antialiased edges included. For a text mark, which only the
// canvas can measure in its font, a generous estimate from the mark's size (the canvas has the
// exact one). Not clipped to the band.
PixelRect MarkBounds(const Mark& mark);

// A few rectangles that together hold every pixel the mark may change, much tighter than
// MarkBounds for long thin marks (a line across the band is pieces along it, a box outline its four
// edges), so the repaint of a drag touches only what the mark covers. Appended to `out`. `piece`:
// how long a piece may run (0: what suits a repaint; less gives more rectangles, hugging the mark).
void MarkCover(const Mark& mark, std::vector<PixelRect>& out, float piece = 0.0f);

// The rectangles whose repaint shows `after` where `before` was (either may be null: a mark that
// appears or goes). A stroke that only grew gives the pieces of its new points alone. Appended
// to `out`; clipped to `band`, the empty ones left out.
void ChangedCover(const Mark* before, const Mark* after, const PixelRect& band, std::vector<PixelRect>& out);
// The rectangles of `out` from `first` on clipped to `band` (the empty ones left out), and those of
// the same rows that meet joined: the old and the new position of a dragged line share their bands.
void TidyCover(std::vector<PixelRect>& out, std::size_t first, const PixelRect& band);

// The part of a rectangle that lies on the band.
PixelRect ClipToBand(const PixelRect& rect, const PixelRect& band);
// Whether two rectangles share a pixel.
bool RectsOverlap(const PixelRect& a, const PixelRect& b);
// The smallest rectangle holding both (an empty one holds nothing).
PixelRect UniteRects(const PixelRect& a, const PixelRect& b);

} // namespace tarnwick
