#include "core/markup_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/markup_mosaic.h"

namespace tarnwick {
namespace {

// Makes a mark with a single drag, so the result has just the two given points behind it. Tests
// that need a longer stroke or an undragged mark call StartMark themselves.
Mark Shape(MarkTool tool, PixelPoint from, PixelPoint to, int size = 3) {
    Mark mark = StartMark(tool, {0, size}, 96, from);
    DragMarkTo(mark, to);
    return mark;
}

// Counts points on all four edges as inside, although a PixelRect's right and bottom are otherwise
// exclusive. Outline points are real numbers and may fall exactly on an edge, such as x = 500 for
// a box that ends at 500.
bool Holds(const PixelRect& r, PointF p) {
    return p.x >= static_cast<float>(r.left) && p.x <= static_cast<float>(r.right) &&
           p.y >= static_cast<float>(r.top) && p.y <= static_cast<float>(r.bottom);
}

bool AnyHolds(const std::vector<PixelRect>& rects, PointF p) {
    for (const PixelRect& r : rects)
        if (Holds(r, p))
            return true;
    return false;
}

// Adds up the rectangles one by one, so overlapping parts count more than once. The sum is never
// below the area really covered, and an upper limit that holds for it holds for that area too. The
// product is taken in 64 bits.
long long AreaOf(const std::vector<PixelRect>& rects) {
    long long area = 0;
    for (const PixelRect& r : rects)
        area += static_cast<long long>(r.Width()) * r.Height();
    return area;
}

TEST(MarkGeometryTest, ABoxIsThePixelsBetweenTheDragsPointsWhicheverWayItWent) {
    EXPECT_EQ(MarkBox(Shape(MarkTool::Redact, {10, 10}, {20, 20})), (PixelRect{10, 10, 20, 20}));
    // The drag runs left and down, so the x values have to swap while the y values stay. Right and
    // bottom are exclusive: the box is 10 pixels wide, from 10 to 19.
    EXPECT_EQ(MarkBox(Shape(MarkTool::Redact, {20, 5}, {10, 15})), (PixelRect{10, 5, 20, 15}));
    // Negative positions are kept, as the box knows nothing of the band's limits; clipping happens
    // later.
    EXPECT_EQ(MarkBox(Shape(MarkTool::Mosaic, {-4, 30}, {8, -2})), (PixelRect{-4, -2, 8, 30}));
    // A redaction's bounds are its box exactly: nothing past it is repainted or filled.
    const Mark x = Shape(MarkTool::Redact, {3, 4}, {9, 7});
    EXPECT_EQ(MarkBounds(x), MarkBox(x));
}

TEST(MarkGeometryTest, TheArrowsHeadIsAtTheDragsEndAndTheShaftRunsAlongIt) {
    struct Case {
        PixelPoint from, to;
        int size;
    };
    // The cases cover a level arrow, two that run towards the left, and one just 8 pixels long,
    // where the 60 % limit below allows a head of at most 4.8.
    for (const Case& c : {Case{{10, 10}, {210, 10}, 3}, Case{{300, 40}, {20, 250}, 5},
                          Case{{50, 50}, {50, 58}, 3}, Case{{0, 0}, {-120, -90}, 12}}) {
        const ArrowShape a = ArrowGeometry(Shape(MarkTool::Arrow, c.from, c.to, c.size));
        // Half a pixel is added because a drag point names a pixel and the geometry uses its
        // centre.
        const PointF end{c.to.x + 0.5f, c.to.y + 0.5f};
        const PointF start{c.from.x + 0.5f, c.from.y + 0.5f};
        EXPECT_FLOAT_EQ(a.head[0].x, end.x);
        EXPECT_FLOAT_EQ(a.head[0].y, end.y);
        EXPECT_EQ(a.shaftStart, start);
        const float length = std::hypot(end.x - start.x, end.y - start.y);
        // A unit vector along the drag. Its length is the divisor, so a case must not start and
        // end on the same pixel.
        const float ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
        // The shaft's end lies on the drag's line, short of the tip, inside the head.
        const float along = (a.shaftEnd.x - start.x) * ux + (a.shaftEnd.y - start.y) * uy;
        // Together with the line above, this splits the shaft's end into a distance along the drag
        // and one across it. For the level arrow the direction is (1, 0), so they are simply the x
        // and y offsets from the start.
        const float across = -(a.shaftEnd.x - start.x) * uy + (a.shaftEnd.y - start.y) * ux;
        EXPECT_NEAR(across, 0.0f, 1e-3f);
        EXPECT_LT(along, length);
        EXPECT_GT(along, 0.0f);
        // The base's corners lie either side of the line, equally far, behind the tip.
        const auto side = [&](PointF p) { return -(p.x - start.x) * uy + (p.y - start.y) * ux; };
        const auto behind = [&](PointF p) { return (p.x - start.x) * ux + (p.y - start.y) * uy; };
        EXPECT_NEAR(side(a.head[1]), -side(a.head[2]), 1e-2f);
        // Each corner is at least the line's width away from the axis, which makes the head at
        // least twice as wide as the shaft.
        EXPECT_GE(std::abs(side(a.head[1])), static_cast<float>(c.size) - 1e-3f);
        EXPECT_LT(behind(a.head[1]), length);
        // The head is never more than 60 % of the arrow: a short one is still an arrow.
        EXPECT_LE(length - behind(a.head[1]), 0.6f * length + 1e-3f);
        EXPECT_LT(behind(a.head[1]), along) << "the shaft reaches into the head";
    }
}

TEST(MarkGeometryTest, TheEllipseAndTheStepCircleLieWhereTheMarkSaysAndFine) {
    // The box is 400 by 200 and the line is 4 wide, so the middle of the line runs 2 inside the
    // box: half-axes 200 - 2 = 198 and 100 - 2 = 98.
    const Mark e = Shape(MarkTool::Ellipse, {100, 50}, {500, 250}, 4);
    const std::vector<PointF> ring = EllipsePolygon(e);
    ASSERT_GE(ring.size(), 8u);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // Fine: no chord's middle strays more than a quarter pixel inside the curve.
        const PointF& a = ring[i];
        // The modulo joins the last point to the first, so the closing chord is measured as well.
        const PointF& b = ring[(i + 1) % ring.size()];
        // Scales the chord's middle so that the ellipse becomes a circle of radius 1. Its distance
        // from the centre then tells how far it falls short; the allowance of 0.25 / 98 is about
        // 0.0026.
        const float mu = ((a.x + b.x) / 2 - 300.0f) / 198.0f, mv = ((a.y + b.y) / 2 - 150.0f) / 98.0f;
        EXPECT_GT(std::sqrt(mu * mu + mv * mv), 1.0f - 0.25f / 98.0f);
    }
    for (const PointF& p : ring) {
        // On the ellipse through the middle of the line: half-axes 198 and 98 round (300, 150).
        const float u = (p.x - 300.0f) / 198.0f, v = (p.y - 150.0f) / 98.0f;
        EXPECT_NEAR(u * u + v * v, 1.0f, 1e-3f);
        EXPECT_TRUE(Holds(MarkBounds(e), p));
    }
    // The second argument widens both half-axes: 198 + 2 = 200, and 300 + 200 = 500. The check
    // relies on the ring starting at its rightmost point.
    const std::vector<PointF> outer = EllipsePolygon(e, 2.0f);
    EXPECT_NEAR(outer[0].x, 500.0f, 1e-3f) << "the outline's outer edge meets the box";
    Mark step = StartMark(MarkTool::Step, {0, 26}, 192, {40, 60});
    const StepCircle c = StepGeometry(step);
    EXPECT_EQ(c.centre, (PointF{40.5f, 60.5f}));
    // For a step the size is the radius itself and not a line width.
    EXPECT_FLOAT_EQ(c.radius, 26.0f);
}

TEST(MarkGeometryTest, TheCoverHoldsEveryInkedPointAndIsFarTighterThanTheBoundsForLongThinMarks) {
    const Mark marks[] = {
        Shape(MarkTool::Line, {0, 0}, {3000, 1700}, 3),
        Shape(MarkTool::Arrow, {3800, 100}, {100, 2000}, 5),
        Shape(MarkTool::Rectangle, {100, 100}, {3700, 2000}, 4),
        Shape(MarkTool::Ellipse, {10, 10}, {3800, 2100}, 6),
    };
    for (const Mark& mark : marks) {
        std::vector<PixelRect> cover;
        MarkCover(mark, cover);
        const PixelRect bounds = MarkBounds(mark);
        // The cover must stay below a tenth of the bounding box. For the first line, whose box is
        // roughly 3000 by 1700, that means about half a million pixels.
        EXPECT_LT(AreaOf(cover) * 10, static_cast<long long>(bounds.Width()) * bounds.Height())
            << static_cast<char>(ToolLetter(mark.tool));
        std::vector<PointF> inked;
        if (mark.tool == MarkTool::Ellipse) {
            inked = EllipsePolygon(mark);
        } else if (mark.tool == MarkTool::Rectangle) {
            const PixelRect b = MarkBox(mark);
            // Walks the four sides one pixel in from the box's edge, testing every seventh pixel
            // to keep the number of points moderate.
            for (int x = b.left; x < b.right; x += 7)
                inked.insert(inked.end(), {{x + 0.5f, b.top + 1.0f}, {x + 0.5f, b.bottom - 1.0f}});
            for (int y = b.top; y < b.bottom; y += 7)
                inked.insert(inked.end(), {{b.left + 1.0f, y + 0.5f}, {b.right - 1.0f, y + 0.5f}});
        } else {
            // A plain line goes through the arrow geometry too, since its shaft start and head tip
            // are the two ends of the drag. The 1001 samples include both ends and are less than 5
            // pixels apart even on the longest mark here.
            const ArrowShape a = ArrowGeometry(mark);
            for (int i = 0; i <= 1000; ++i) {
                const float t = i / 1000.0f;
                inked.push_back({a.shaftStart.x + (a.head[0].x - a.shaftStart.x) * t,
                                 a.shaftStart.y + (a.head[0].y - a.shaftStart.y) * t});
            }
            if (mark.tool == MarkTool::Arrow)
                inked.insert(inked.end(), a.head.begin(), a.head.end());
        }
        for (const PointF& p : inked) {
            // The ink reaches half the line's width round the path.
            const float h = static_cast<float>(mark.size) / 2.0f;
            for (const PointF& q :
                 {p, PointF{p.x + h, p.y}, PointF{p.x - h, p.y}, PointF{p.x, p.y + h}, PointF{p.x, p.y - h}})
                ASSERT_TRUE(AnyHolds(cover, q))
                    << static_cast<char>(ToolLetter(mark.tool)) << " at " << q.x << "," << q.y;
        }
    }
}

TEST(MarkGeometryTest, AGrowingStrokeRepaintsOnlyItsNewEndAndEveryChangeIsClippedToTheBand) {
    const PixelRect band{0, 0, 1000, 800};
    Mark before = StartMark(MarkTool::Marker, {2, 18}, 96, {10, 10});
    // Draws rows of 900 points, 40 pixels apart, ending at (309, 130) for i = 2999. The next drag
    // therefore adds one long slanted piece to (950, 700).
    for (int i = 1; i < 3000; ++i)
        DragMarkTo(before, {10 + i % 900, 10 + (i / 900) * 40});
    Mark after = before;
    DragMarkTo(after, {950, 700});
    std::vector<PixelRect> changed;
    ChangedCover(&before, &after, band, changed);
    ASSERT_FALSE(changed.empty());
    EXPECT_FALSE(AnyHolds(changed, {20.0f, 20.0f})) << "the stroke's beginning did not change";
    EXPECT_TRUE(AnyHolds(changed, {950.5f, 700.5f}));
    // A single rectangle round the new piece would be about 641 by 570, over 365,000 pixels,
    // against a limit of 160,000. The change has to be split into smaller rectangles along the
    // stroke to pass.
    EXPECT_LT(AreaOf(changed), 200 * 800);

    // An arrow leaving the band: its change is cut at the band's edge, never past it.
    const Mark a = Shape(MarkTool::Arrow, {500, 400}, {1500, -300}, 6);
    const Mark b = Shape(MarkTool::Arrow, {500, 400}, {1600, 900}, 6);
    // The list is reused, so it is emptied to keep rectangles of the earlier call from satisfying
    // the checks below.
    changed.clear();
    ChangedCover(&a, &b, band, changed);
    ASSERT_FALSE(changed.empty());
    for (const PixelRect& r : changed) {
        EXPECT_FALSE(r.IsEmpty());
        // Clipping a rectangle that already lies within the band leaves it unchanged, so equality
        // proves that nothing sticks out.
        EXPECT_EQ(ClipToBand(r, band), r);
    }
    // A mark that goes (undo) or comes (redo) alone.
    changed.clear();
    // A null pointer stands for a mark that does not exist on that side of the change, so the
    // whole mark has to be repainted.
    ChangedCover(&a, nullptr, band, changed);
    EXPECT_TRUE(AnyHolds(changed, {500.5f, 400.5f}));
}

// A long diagonal arrow dragged on from the same start (as the pointer moves it): its old and new
// position give one rectangle a band of rows, not two overlapping runs of pieces, so the region and
// the paint get a few dozen rectangles; each band's rows are its own.
TEST(MarkGeometryTest, ADraggedArrowsChangeIsOneRectangleABandOfRows) {
    const PixelRect band{0, 0, 3840, 2160};
    const PixelPoint from{96, 2052};
    const struct {
        PixelPoint before, after;
    } moves[] = {{{1008, 1566}, {1464, 1323}}, {{3288, 351}, {3744, 108}}, {{2000, 1000}, {2050, 900}}};
    for (const auto& m : moves) {
        std::vector<PixelRect> changed;
        const Mark a = Shape(MarkTool::Arrow, from, m.before), b = Shape(MarkTool::Arrow, from, m.after);
        ChangedCover(&a, &b, band, changed);
        const int rows = from.y - std::min(m.before.y, m.after.y);
        // At this slope a band is 32 rows (its run across them about 64 columns); the rows where
        // the two ends lie, and the two heads, add a few.
        EXPECT_LE(changed.size(), static_cast<std::size_t>(rows / 32 + 6)) << "to " << m.after.x;
        for (std::size_t i = 0; i < changed.size(); ++i)
            for (std::size_t j = i + 1; j < changed.size(); ++j)
                EXPECT_FALSE(changed[i].top == changed[j].top && changed[i].bottom == changed[j].bottom &&
                             RectsOverlap(changed[i], changed[j]))
                    << "two rectangles of the same rows left apart";
        EXPECT_TRUE(AnyHolds(changed, {from.x + 0.5f, from.y + 0.5f}));
        EXPECT_TRUE(AnyHolds(changed, {m.before.x + 0.5f, m.before.y + 0.5f}));
        EXPECT_TRUE(AnyHolds(changed, {m.after.x + 0.5f, m.after.y + 0.5f}));
    }
}

TEST(MarkGeometryTest, RectangleHelpers) {
    const PixelRect band{0, 0, 100, 50};
    EXPECT_EQ(ClipToBand({-10, -10, 20, 20}, band), (PixelRect{0, 0, 20, 20}));
    // The rectangle starts at x = 100, the band's exclusive right edge, so no pixel is shared.
    EXPECT_TRUE(ClipToBand({100, 0, 120, 10}, band).IsEmpty());
    EXPECT_TRUE(RectsOverlap({0, 0, 10, 10}, {9, 9, 12, 12}));
    EXPECT_FALSE(RectsOverlap({0, 0, 10, 10}, {10, 0, 12, 12})) << "sharing an edge is not a pixel";
    // An empty rectangle adds nothing; treating it as a point would stretch the result towards its
    // corner. Otherwise the union is one enclosing box, gaps included.
    EXPECT_EQ(UniteRects({}, {1, 2, 3, 4}), (PixelRect{1, 2, 3, 4}));
    EXPECT_EQ(UniteRects({0, 0, 2, 2}, {5, 5, 6, 9}), (PixelRect{0, 0, 6, 9}));
}

// A band whose pixels are a function of their place, with what is under one box replaced.
struct TwoScreens {
    std::vector<PixelRect> hidden;
    // Changes the colours inside the hidden boxes and nowhere else, so two screens with different
    // salts look the same outside them.
    int salt;
    // Logs the position first if a set was given; null turns logging off. It supplies a colour for
    // any position, and the casts keep the low 8 bits where the value passes 255.
    bool Read(int x, int y, MarkColor& out, std::set<std::pair<int, int>>* reads) const {
        if (reads)
            reads->insert({x, y});
        bool inside = false;
        for (const PixelRect& h : hidden)
            inside = inside || (x >= h.left && x < h.right && y >= h.top && y < h.bottom);
        const int v = inside ? (x * 7 + y * 13 + salt) : (x * 3 + y * 5);
        out = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 2),
               static_cast<std::uint8_t>(v >> 4)};
        return true;
    }
};

TEST(MosaicTest, CellsComeOnlyFromTheRingOutsideTheBoxAndNotThroughOtherRedactions) {
    MarkupDocument document(400, 300);
    // The box is 160 by 120 with cells of 10, which gives the 16 columns and 12 rows expected
    // below. The two other redactions overlap its corners, so part of the ring round it lies under
    // them.
    const Mark mosaic = Shape(MarkTool::Mosaic, {100, 80}, {260, 200}, 10);
    const Mark black = Shape(MarkTool::Redact, {250, 60}, {330, 140});
    const Mark other = Shape(MarkTool::Mosaic, {40, 190}, {120, 260}, 10);
    document.Add(mosaic);
    document.Add(black);
    document.Add(other);

    std::set<std::pair<int, int>> reads;
    const std::vector<PixelRect> covered = {MarkBox(mosaic), MarkBox(black), MarkBox(other)};
    const TwoScreens first{covered, 0};
    const TwoScreens second{covered, 91};
    const MosaicCells a =
        MosaicOf(document, 0, [&](int x, int y, MarkColor& out) { return first.Read(x, y, out, &reads); });
    const MosaicCells b =
        MosaicOf(document, 0, [&](int x, int y, MarkColor& out) { return second.Read(x, y, out, nullptr); });
    ASSERT_EQ(a.columns, 16);
    ASSERT_EQ(a.rows, 12);
    // The screens differ only under the three boxes, so a single hidden pixel used in the averages
    // could make the cells differ. The log below checks the same rule by position.
    EXPECT_EQ(a.colors, b.colors) << "what the boxes cover changed the cells";
    for (const auto& [x, y] : reads) {
        for (const Mark* m : {&mosaic, &black, &other}) {
            const PixelRect box = MarkBox(*m);
            EXPECT_FALSE(x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                << "read " << x << "," << y << " under the box of " << static_cast<char>(ToolLetter(m->tool));
        }
        EXPECT_TRUE(x >= 100 - kMosaicRingDepth && x < 260 + kMosaicRingDepth && y >= 80 - kMosaicRingDepth &&
                    y < 200 + kMosaicRingDepth)
            << "read " << x << "," << y << " far from the box";
    }
    // The same box with another redaction's colour beside it: the ring reads that colour.
    MarkupDocument white(400, 300);
    // Added first again, because MosaicOf is asked for the mark at index 0.
    white.Add(mosaic);
    Mark whiteBox = black;
    whiteBox.color = {255, 255, 255};
    white.Add(whiteBox);
    white.Add(other);
    const MosaicCells c =
        MosaicOf(white, 0, [&](int x, int y, MarkColor& out) { return first.Read(x, y, out, nullptr); });
    EXPECT_NE(c.colors, a.colors);
    // A box still being dragged gets the cells it will have once added.
    MarkupDocument without(400, 300);
    // The mosaic is left out here and passed to MosaicOfNew separately. Equal colours show that
    // the cells do not depend on the box being in the document yet.
    without.Add(black);
    without.Add(other);
    const MosaicCells dragged = MosaicOfNew(
        without, mosaic, [&](int x, int y, MarkColor& out) { return first.Read(x, y, out, nullptr); });
    EXPECT_EQ(dragged.colors, a.colors);
}

TEST(MosaicTest, AFlatSurroundingGivesItsColourCheckeredAndABandFilledBoxStillGetsCells) {
    MarkupDocument document(200, 200);
    document.Add(Shape(MarkTool::Mosaic, {50, 50}, {90, 80}, 10));
    const MosaicCells flat = MosaicOf(document, 0, [](int, int, MarkColor& out) {
        out = {100, 150, 200};
        return true;
    });
    ASSERT_EQ(flat.columns, 4);
    ASSERT_EQ(flat.rows, 3);
    for (int j = 0; j < flat.rows; ++j)
        for (int i = 0; i < flat.columns; ++i) {
            // Cells alternate by the parity of column plus row: (0, 0) becomes 106, 156, 206 and
            // (1, 0) becomes 94, 144, 194.
            const int shade = (i + j) % 2 == 0 ? 6 : -6;
            EXPECT_EQ(flat.At(i, j), (MarkColor{static_cast<std::uint8_t>(100 + shade),
                                                static_cast<std::uint8_t>(150 + shade),
                                                static_cast<std::uint8_t>(200 + shade)}));
        }
    // Covering the whole band leaves no ring: the cells are a neutral grey, made of nothing.
    MarkupDocument whole(60, 40);
    // Reaches past the band on all sides and is cut to 60 by 40. The reader offers pure red, so
    // any pixel that got into the cells would tint the grey.
    whole.Add(Shape(MarkTool::Mosaic, {-5, -5}, {70, 50}, 8));
    const MosaicCells none = MosaicOf(whole, 0, [](int, int, MarkColor& out) {
        out = {255, 0, 0};
        return true;
    });
    EXPECT_EQ(none.box, (PixelRect{0, 0, 60, 40}));
    ASSERT_FALSE(none.colors.empty());
    // Column 1 of row 0 is one of the darker cells, so 122 is a grey of 128 less the same 6 as
    // above.
    EXPECT_EQ(none.At(1, 0), (MarkColor{122, 122, 122}));
}

} // namespace
} // namespace tarnwick
