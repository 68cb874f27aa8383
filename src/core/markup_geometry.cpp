#include "core/markup_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

namespace tarnwick {

namespace {

constexpr float kPi = 3.14159265358979f;
// Past a shape's geometric edge, the pixels its antialiasing may still touch.
constexpr int kEdgeMargin = 2;

// Pixel 10 spans 10.0 to 11.0, so its centre is 10.5. Lines, strokes, arrows and step circles run
// through these centres, while MarkBox works on the whole-number pixel edges.
PointF CentreOf(PixelPoint p) {
    return {static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f};
}

// Also turns a box of no width into one that can be repainted: a width of 0 grown by 2 becomes 4.
PixelRect Inflate(const PixelRect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// The whole pixels a set of continuous points may touch, `by` pixels round it.
class BoundsOfPoints {
  public:
    void Add(PointF p) {
        // The first point must seed all four limits; started from their zeros, the bounds would
        // stretch to the band's origin.
        if (!any_) {
            minX_ = maxX_ = p.x;
            minY_ = maxY_ = p.y;
        }
        minX_ = std::min(minX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxX_ = std::max(maxX_, p.x);
        maxY_ = std::max(maxY_, p.y);
        any_ = true;
    }
    bool Any() const { return any_; }
    float Width() const { return maxX_ - minX_; }
    float Height() const { return maxY_ - minY_; }
    // Rounds outward, and the extra 1 keeps right and bottom past the last touched pixel. A single
    // point at x = 10.5 with `by` 2 gives left floor(8.5) = 8 and right ceil(12.5) + 1 = 14.
    PixelRect Rect(float by) const {
        if (!any_)
            return {};
        return {static_cast<int>(std::floor(minX_ - by)), static_cast<int>(std::floor(minY_ - by)),
                static_cast<int>(std::ceil(maxX_ + by)) + 1, static_cast<int>(std::ceil(maxY_ + by)) + 1};
    }

  private:
    float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool any_ = false;
};

// Half the line lies on either side of its path: size 3 gives 1.5 + 2 = 3.5 pixels.
float HalfWidth(const Mark& mark) {
    return static_cast<float>(mark.size) / 2.0f + kEdgeMargin;
}

// A long thin run of points as pieces no longer than `piece` pixels each way, each piece's bounds
// widened by `by`. Consecutive points join one piece while it stays that small.
void CoverPolyline(const std::vector<PointF>& points, float by, float piece, std::vector<PixelRect>& out) {
    if (points.empty())
        return;
    BoundsOfPoints current;
    current.Add(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const PointF a = points[i - 1];
        const PointF b = points[i];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        // A segment longer than a piece is cut into pieces of its own.
        const int cuts = std::max(1, static_cast<int>(std::ceil(length / piece)));
        // Walks the segment in equal steps no longer than a piece, so a piece restarted with one
        // step fits again. For a level segment of 200 pixels and a piece of 64, there are 4 steps
        // of 50; two steps would span 100, so each step ends up as its own rectangle.
        for (int c = 1; c <= cuts; ++c) {
            const float t = static_cast<float>(c) / static_cast<float>(cuts);
            const PointF p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            BoundsOfPoints grown = current;
            grown.Add(p);
            if (grown.Width() > piece || grown.Height() > piece) {
                out.push_back(current.Rect(by));
                // The new piece starts at the previous step's end, not at `p`, so neighbouring
                // pieces share a point and no gap opens between them.
                const PointF start{a.x + (b.x - a.x) * (static_cast<float>(c - 1) / cuts),
                                   a.y + (b.y - a.y) * (static_cast<float>(c - 1) / cuts)};
                current = BoundsOfPoints{};
                current.Add(start);
                current.Add(p);
            } else {
                current = grown;
            }
        }
    }
    // The piece in progress has not been written yet. It holds at least one point, so a stroke of
    // a single point still yields one rectangle.
    out.push_back(current.Rect(by));
}

float CoverPiece(const Mark& mark) {
    return std::max(128.0f, 4.0f * static_cast<float>(mark.size));
}

// How far a straight stroke runs across one band of its cover's rows. Shorter bands mean more
// rectangles in the repaint's region (a microsecond or so each to invalidate and to begin the
// paint, under Wine) and fewer pixels copied to the window (the copy of a dragged arrow's bands was
// its largest cost after the arrow's own drawing): at 64 columns the two balance.
float StraightRun(const Mark& mark) {
    return std::max(64.0f, 4.0f * static_cast<float>(mark.size));
}

// A straight stroke's band rows: at most this many, at least that few a band.
constexpr int kMostBandRows = 256;
constexpr int kFewestBandRows = 8;

// The rows of one band of a straight stroke's cover: a power of two, so the stroke's next position
// (a drag turns it a little) lands on the same bands and the two merge band by band; about `piece`
// pixels of the line's run across each band.
int BandRows(PointF a, PointF b, float piece) {
    const float dx = std::fabs(b.x - a.x);
    const float dy = std::fabs(b.y - a.y);
    const float wanted = dx > 0.0f ? piece * dy / dx : static_cast<float>(kMostBandRows);
    int rows = kFewestBandRows;
    while (rows * 2 <= kMostBandRows && static_cast<float>(rows * 2) <= wanted)
        rows *= 2;
    return rows;
}

// A straight stroke from `a` to `b` as bands of whole rows on a fixed grid (multiples of
// BandRows), each as wide as the part of the stroke in its rows, `by` pixels round the line. Disjoint
// rows, so a region of them is these rectangles and no more; the same grid for the old and the new
// position of a dragged line, so their change merges into one rectangle a band.
void CoverSegmentByRows(PointF a, PointF b, float by, float piece, std::vector<PixelRect>& out) {
    BoundsOfPoints whole;
    whole.Add(a);
    whole.Add(b);
    const PixelRect all = whole.Rect(by);
    const int rows = BandRows(a, b, piece);
    const float dy = b.y - a.y;
    for (int top = all.top; top < all.bottom;) {
        // The grid's next line below `top` (floor division: rows may lie above the band's top).
        const int cell = top >= 0 ? top / rows : -((-top + rows - 1) / rows);
        const int bottom = std::min(all.bottom, (cell + 1) * rows);
        // The line's points whose widened square reaches these rows: y within `by` (and a pixel)
        // of them.
        const float low = static_cast<float>(top) - by - 1.0f;
        const float high = static_cast<float>(bottom) + by + 1.0f;
        float t0 = 0.0f, t1 = 1.0f;
        if (dy != 0.0f) {
            t0 = std::clamp((low - a.y) / dy, 0.0f, 1.0f);
            t1 = std::clamp((high - a.y) / dy, 0.0f, 1.0f);
            if (t0 > t1)
                std::swap(t0, t1);
        }
        BoundsOfPoints part;
        part.Add({a.x + (b.x - a.x) * t0, a.y + dy * t0});
        part.Add({a.x + (b.x - a.x) * t1, a.y + dy * t1});
        const PixelRect r = part.Rect(by);
        out.push_back({std::max(r.left, all.left), top, std::min(r.right, all.right), bottom});
        top = bottom;
    }
}

// The pieces of a stroke's points: a straight one (two points) by rows, any other along its path.
void CoverStroke(const std::vector<PointF>& points, float by, float piece, float run,
                 std::vector<PixelRect>& out) {
    if (points.size() == 2)
        CoverSegmentByRows(points[0], points[1], by, run, out);
    else
        CoverPolyline(points, by, piece, out);
}

// The points from index `from` to the end; the std::min keeps the unsigned subtraction from
// wrapping when `from` lies past the end.
std::vector<PointF> StrokePoints(const Mark& mark, std::size_t from) {
    std::vector<PointF> points;
    points.reserve(mark.points.size() - std::min(from, mark.points.size()));
    for (std::size_t i = from; i < mark.points.size(); ++i)
        points.push_back(CentreOf(mark.points[i]));
    return points;
}

bool SameStyle(const Mark& a, const Mark& b) {
    return a.tool == b.tool && a.color == b.color && a.size == b.size;
}

} // namespace

// Puts the two corners in order whichever way the drag went: (30, 40) to (10, 20) gives {10, 20,
// 30, 40}. Right and bottom are exclusive, so column 30 is outside, and a mark with one point has
// an empty box.
PixelRect MarkBox(const Mark& mark) {
    if (mark.points.empty())
        return {};
    const PixelPoint a = mark.points.front();
    const PixelPoint b = mark.points.size() > 1 ? mark.points[1] : a;
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

ArrowShape ArrowGeometry(const Mark& mark) {
    ArrowShape shape;
    if (mark.points.size() < 2)
        return shape;
    const PointF start = CentreOf(mark.points[0]);
    const PointF end = CentreOf(mark.points[1]);
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::hypot(dx, dy);
    shape.shaftStart = start;
    shape.shaftEnd = end;
    shape.head = {end, end, end};
    // A drag of no length has no direction to divide by, so the head stays collapsed on the end
    // point.
    if (length <= 0.0f)
        return shape;
    const float ux = dx / length;
    const float uy = dy / length;
    // The head is four line widths long, at least 10 pixels, but at most 60% of the arrow so that
    // some shaft remains. Size 3 over 100 pixels gives a head of 12 with a half width of 6; over
    // 10 pixels the head shrinks to 6.
    const float headLength = std::min(std::max(10.0f, 4.0f * static_cast<float>(mark.size)), 0.6f * length);
    const float halfWidth = std::max(headLength * 0.5f, static_cast<float>(mark.size));
    const PointF base{end.x - ux * headLength, end.y - uy * headLength};
    // (-uy, ux) is the direction turned by a right angle, so the two rear corners lie square to
    // the shaft on either side of `base`.
    shape.head = {end, PointF{base.x - uy * halfWidth, base.y + ux * halfWidth},
                  PointF{base.x + uy * halfWidth, base.y - ux * halfWidth}};
    // The shaft's square end goes a little into the head, so no seam shows between them.
    const float overlap = headLength * 0.25f;
    shape.shaftEnd = {base.x + ux * overlap, base.y + uy * overlap};
    return shape;
}

std::vector<PointF> EllipsePolygon(const Mark& mark, float grow) {
    const PixelRect box = MarkBox(mark);
    // The polygon is the middle of the outline: pulled in by half the line, the line's outer edge
    // meets the box. `grow` moves it outward. A box 100 by 50 with size 4 and no growth gives
    // radii 48 and 23.
    const float inset = static_cast<float>(mark.size) / 2.0f - grow;
    const float rx = std::max(0.5f, static_cast<float>(box.Width()) / 2.0f - inset);
    const float ry = std::max(0.5f, static_cast<float>(box.Height()) / 2.0f - inset);
    const float cx = static_cast<float>(box.left) + static_cast<float>(box.Width()) / 2.0f;
    const float cy = static_cast<float>(box.top) + static_cast<float>(box.Height()) / 2.0f;
    // A chord of angle a strays r * (1 - cos(a / 2)) from the curve.
    const float r = std::max(rx, ry);
    const float tolerance = 0.25f;
    // The chord formula solved for the angle at a quarter pixel of error. A radius of 48 gives
    // about 0.204 radians, hence 31 corners; tiny ellipses are held at 8. The first corner is not
    // repeated at the end.
    const float angle = r > tolerance ? 2.0f * std::acos(1.0f - tolerance / r) : kPi / 4.0f;
    const int n = std::clamp(static_cast<int>(std::ceil(2.0f * kPi / angle)), 8, 4096);
    std::vector<PointF> points;
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

StepCircle StepGeometry(const Mark& mark) {
    if (mark.points.empty())
        return {};
    return {CentreOf(mark.points[0]), static_cast<float>(mark.size) / 2.0f};
}

PixelRect MarkBounds(const Mark& mark) {
    if (mark.points.empty())
        return {};
    BoundsOfPoints bounds;
    switch (mark.tool) {
    case MarkTool::Redact:
    case MarkTool::Mosaic:
        return MarkBox(mark);
    case MarkTool::Rectangle:
    case MarkTool::Ellipse:
        return Inflate(MarkBox(mark), kEdgeMargin);
    case MarkTool::Arrow: {
        const ArrowShape arrow = ArrowGeometry(mark);
        bounds.Add(arrow.shaftStart);
        bounds.Add(arrow.shaftEnd);
        for (const PointF& p : arrow.head)
            bounds.Add(p);
        return bounds.Rect(HalfWidth(mark));
    }
    case MarkTool::Line:
    case MarkTool::Pen:
    case MarkTool::Marker:
        for (const PixelPoint& p : mark.points)
            bounds.Add(CentreOf(p));
        return bounds.Rect(HalfWidth(mark));
    case MarkTool::Step: {
        const StepCircle circle = StepGeometry(mark);
        bounds.Add(circle.centre);
        return bounds.Rect(circle.radius + kEdgeMargin);
    }
    case MarkTool::Text: {
        // No glyph of the message font is wider than 1.5 of its height, nor a line taller than 1.5.
        std::size_t lines = 1, longest = 0, current = 0;
        for (wchar_t c : mark.text) {
            if (c == L'\n') {
                ++lines;
                current = 0;
            } else {
                longest = std::max(longest, ++current);
            }
        }
        // Widened to long long before multiplying, and capped at 1 << 20 so the results fit an
        // int. Size 20 with lines of 2 and 3 units gives 3 * 20 * 3 / 2 + 20 = 110 wide and 80
        // high. A surrogate pair counts as two units, which only makes the box larger.
        const long long size = mark.size;
        const PixelPoint at = mark.points[0];
        const long long width =
            std::min<long long>(static_cast<long long>(longest) * size * 3 / 2 + size, 1 << 20);
        const long long height =
            std::min<long long>(static_cast<long long>(lines) * size * 3 / 2 + size, 1 << 20);
        return {at.x - kEdgeMargin, at.y - kEdgeMargin, at.x + static_cast<int>(width) + kEdgeMargin,
                at.y + static_cast<int>(height) + kEdgeMargin};
    }
    }
    return {};
}

void MarkCover(const Mark& mark, std::vector<PixelRect>& out, float piece) {
    if (mark.points.empty())
        return;
    // A piece asked for is the run of a straight stroke's bands too.
    const float run = piece > 0.0f ? piece : StraightRun(mark);
    if (piece <= 0.0f)
        piece = CoverPiece(mark);
    switch (mark.tool) {
    case MarkTool::Rectangle: {
        // The outline lies inside the box: four strips along its edges.
        const PixelRect box = Inflate(MarkBox(mark), kEdgeMargin);
        const int band = mark.size + 2 * kEdgeMargin;
        if (box.Width() <= 2 * band || box.Height() <= 2 * band) {
            out.push_back(box);
            return;
        }
        out.push_back({box.left, box.top, box.right, box.top + band});
        out.push_back({box.left, box.bottom - band, box.right, box.bottom});
        out.push_back({box.left, box.top + band, box.left + band, box.bottom - band});
        out.push_back({box.right - band, box.top + band, box.right, box.bottom - band});
        return;
    }
    case MarkTool::Ellipse: {
        std::vector<PointF> ring = EllipsePolygon(mark);
        ring.push_back(ring.front());
        CoverPolyline(ring, HalfWidth(mark), piece, out);
        return;
    }
    case MarkTool::Arrow: {
        const ArrowShape arrow = ArrowGeometry(mark);
        CoverSegmentByRows(arrow.shaftStart, arrow.shaftEnd, HalfWidth(mark), run, out);
        BoundsOfPoints head;
        for (const PointF& p : arrow.head)
            head.Add(p);
        // Widened as the shaft is: the corners of the head's base lie past the shaft's last band.
        out.push_back(head.Rect(HalfWidth(mark)));
        return;
    }
    case MarkTool::Line:
    case MarkTool::Pen:
    case MarkTool::Marker:
        CoverStroke(StrokePoints(mark, 0), HalfWidth(mark), piece, run, out);
        return;
    case MarkTool::Text:
    case MarkTool::Step:
    case MarkTool::Redact:
    case MarkTool::Mosaic:
        out.push_back(MarkBounds(mark));
        return;
    }
}

void ChangedCover(const Mark* before, const Mark* after, const PixelRect& band, std::vector<PixelRect>& out) {
    const std::size_t first = out.size();
    const bool grown = before && after && IsStroke(after->tool) && SameStyle(*before, *after) &&
                       !before->points.empty() && after->points.size() >= before->points.size() &&
                       std::equal(before->points.begin(), before->points.end(), after->points.begin());
    if (grown) {
        // The old stroke is unchanged; only the segments from its last point on are new. A stroke is
        // filled as one shape, so the marker's overlap with itself is tinted once either way.
        CoverPolyline(StrokePoints(*after, before->points.size() - 1), HalfWidth(*after), CoverPiece(*after),
                      out);
    } else {
        if (before)
            MarkCover(*before, out);
        if (after)
            MarkCover(*after, out);
    }
    TidyCover(out, first, band);
}

void TidyCover(std::vector<PixelRect>& out, std::size_t first, const PixelRect& band) {
    std::size_t kept = first;
    for (std::size_t i = first; i < out.size(); ++i) {
        const PixelRect clipped = ClipToBand(out[i], band);
        if (!clipped.IsEmpty())
            out[kept++] = clipped;
    }
    out.resize(kept);
    // Rectangles of the same rows that meet (or nearly: a few columns more cost less than one more
    // rectangle in the region and the paint) become one.
    constexpr int kJoinGap = 32;
    const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(begin, out.end(), [](const PixelRect& a, const PixelRect& b) {
        return std::tie(a.top, a.bottom, a.left) < std::tie(b.top, b.bottom, b.left);
    });
    kept = first;
    for (std::size_t i = first; i < out.size(); ++i) {
        if (kept > first) {
            PixelRect& last = out[kept - 1];
            if (last.top == out[i].top && last.bottom == out[i].bottom &&
                out[i].left <= last.right + kJoinGap) {
                last.right = std::max(last.right, out[i].right);
                continue;
            }
        }
        out[kept++] = out[i];
    }
    out.resize(kept);
}

PixelRect ClipToBand(const PixelRect& rect, const PixelRect& band) {
    PixelRect clipped{std::max(rect.left, band.left), std::max(rect.top, band.top),
                      std::min(rect.right, band.right), std::min(rect.bottom, band.bottom)};
    // Rectangles that lie apart give crossed edges here, so they are replaced by the plain empty
    // one.
    if (clipped.IsEmpty())
        return {};
    return clipped;
}

// With exclusive right and bottom edges, rectangles that merely touch, such as columns 0 to 10 and
// 10 to 20, do not overlap.
bool RectsOverlap(const PixelRect& a, const PixelRect& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

PixelRect UniteRects(const PixelRect& a, const PixelRect& b) {
    // An empty rectangle adds nothing; taking its coordinates into the minimum would stretch the
    // result towards them.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace tarnwick
