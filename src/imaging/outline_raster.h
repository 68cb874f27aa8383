#pragma once
// Antialiased filling of outlines (polygons, circles, wide strokes) into a DibSection's pixels, on
// FreeType's scan converter (ftgrays, built alone), which gives each pixel the exact part of it the
// outline covers. The marks' drawing layer: core/markup_geometry.h says where the ink goes, this
// puts it there.
//
// Everything added is filled as one shape: outlines that overlap are inked once (the non-zero rule
// within one fill, the larger coverage between pieces), so a translucent stroke is tinted the same
// where it crosses itself. A hole is an outline added as one. Strokes are not outlined: each
// segment's pixels take their coverage from their distance to it (a capsule: round ends and joins
// come free, and a pen stroke of thousands of short segments costs its pixels, not its overlaps).
#include <cstdint>
#include <span>
#include <vector>

#include "core/desktop_geometry.h"
#include "core/markup.h"
#include "imaging/dib_section.h"

namespace tarnwick {

// The pixels a drawing is about to change, kept so they can be put back: the live view draws the
// mark in progress into the picture it shows and takes it out again, to the byte.
class PixelJournal {
  public:
    // Keeps `bytes` bytes from `at` as they are now.
    void Keep(std::uint8_t* at, std::size_t bytes);
    // Everything kept, put back, the last first (so pixels kept twice end as they were first).
    void PutBack();
    void Clear();

  private:
    struct Place {
        std::uint8_t* at;
        std::size_t bytes;
    };
    std::vector<Place> places_;
    // Its first `used_` bytes hold what was kept; the rest is room kept from earlier drawings.
    std::vector<std::uint8_t> kept_;
    std::size_t used_ = 0;
};

// A picture's rows, or a part of them: `width` x `height` pixels of blue, green, red (and a fourth
// byte left alone when `pixelBytes` is 4), whose top row starts at `top` and whose rows lie `stride`
// bytes apart going down (negative for a bottom-up section, such as a DibSection).
struct RasterTarget {
    std::uint8_t* top = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int pixelBytes = 3;
    // When set, every pixel a fill changes is kept there first.
    PixelJournal* journal = nullptr;
    std::uint8_t* Row(int y) const { return top + stride * y; }
    // Before `count` pixels from (x, y) along the row change.
    void WillChange(int x, int y, int count) const {
        if (journal && count > 0)
            journal->Keep(Pixel(x, y),
                          static_cast<std::size_t>(count) * static_cast<std::size_t>(pixelBytes));
    }
    std::uint8_t* Pixel(int x, int y) const { return Row(y) + static_cast<std::ptrdiff_t>(pixelBytes) * x; }
};
// The whole section as a target.
RasterTarget TargetOf(DibSection& picture);
// Its top-left `width` x `height` pixels.
RasterTarget TargetOf(DibSection& picture, int width, int height);

// How the ink meets the pixels under it: laid over them (alpha of the colour), or multiplied with
// them like a highlighter pen's ink (dark stays dark, light takes the colour).
enum class InkBlend : std::uint8_t { Over, Multiply };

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
    // The strokes' coverage into the mask, in the rows [rowBegin, rowEnd) of the area.
    void FillSegments(const PixelRect& area, PointF shift, int rowBegin, int rowEnd);
    // The one stroke segment inked straight into the target in those rows: per row, its edge
    // pixels by their distance and its core as a run, with no mask between.
    void InkSegmentRows(const RasterTarget& target, const PixelRect& area, PointF shift, int rowBegin,
                        int rowEnd, const SpanInk& ink);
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

} // namespace tarnwick
