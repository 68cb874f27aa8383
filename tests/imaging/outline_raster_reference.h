#pragma once
// The marks' rasteriser as it was before its straight strokes got rows of their own: every stroke
// pixel's coverage from its distance, through the coverage mask. Kept as the oracle the new one
// must match pixel for pixel (tests/imaging/outline_raster_test.cpp) and as the "before" side of
// bench/outline_bench.cpp.
#include "imaging/outline_raster.h"

namespace tarnwick::reference {

class OutlineRaster {
  public:
    OutlineRaster() = default;

    void Clear();
    bool IsEmpty() const { return contours_.empty() && segments_.empty(); }

    // A closed polygon (at least three points). Its direction does not matter: every outline is
    // turned the same way, and a hole the other.
    void AddPolygon(std::span<const PointF> points, bool hole = false);
    void AddCircle(PointF centre, float radius, bool hole = false);
    // A stroke `width` wide along the points, with round ends and joins; closed joins the last
    // point to the first.
    void AddStroke(std::span<const PointF> points, float width, bool closed = false);

    // Fills what was added, each point moved by `offset`, into `target`, only inside `clip`
    // (target pixels; clipped to the target too). False when the scan converter failed (the target
    // is left as it was outside the part already filled).
    bool Fill(const RasterTarget& target, const PixelRect& clip, PointF offset, MarkColor color,
              std::uint8_t alpha, InkBlend blend);

    // The whole pixels that what was added may touch.
    PixelRect Bounds() const;

  private:
    struct Contour {
        std::size_t first;
        std::size_t end;
    };
    struct Segment {
        PointF a;
        PointF b;
        float half;
    };
    // Where spans go when they are inked as they come.
    struct SpanInk {
        const RasterTarget* target;
        MarkColor color;
        std::uint8_t alpha;
        InkBlend blend;
    };
    void Include(PointF p, float by);
    bool FillStrip(const RasterTarget& target, const PixelRect& area, PointF offset, MarkColor color,
                   std::uint8_t alpha, InkBlend blend);
    void FillOutlines(const PixelRect& area, PointF shift, const SpanInk* direct, bool& filled);
    void FillSegments(const PixelRect& area, PointF shift);
    void Touch(int row, int from, int to);
    // The columns (from, to) that what was added may touch in the rows [top, bottom) (its own
    // coordinates); false when it touches none there.
    bool ColumnsIn(float top, float bottom, float& from, float& to) const;

    std::vector<PointF> points_;
    std::vector<Contour> contours_;
    std::vector<Segment> segments_;
    bool any_ = false;
    float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    // The outlines' own bounds (the strokes left out).
    bool anyOutline_ = false;
    float outlineMinX_ = 0, outlineMinY_ = 0, outlineMaxX_ = 0, outlineMaxY_ = 0;
    // Coverage of the area being filled, one byte a pixel, all zero between fills; and each row's
    // touched columns, so a thin diagonal mark costs its own pixels, not its bounding box's.
    std::vector<std::uint8_t> mask_;
    int maskWidth_ = 0;
    std::vector<int> rowFrom_;
    std::vector<int> rowTo_;
};

} // namespace tarnwick::reference
