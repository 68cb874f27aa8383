// The marks drawn by MarkupCanvas into real DIB sections through GDI, checked at the pixels each must
// change and at those it must leave alone: the redaction box exact to the pixel over marks drawn
// before and after it, the mosaic box blind to what it covers, the marker's tint over a readable
// pattern, the arrow's shaft and head, a text's ink in its box, the steps' numbers, and the live
// view clipped to the band and equal to the delivered picture; and the band's picture kept marked
// mark by mark, equal byte for byte to a full flatten after every add, undo and redo.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "capture/marked_band.h"
#include "capture/markup_canvas.h"
#include "core/markup_geometry.h"
#include "imaging/dib_section.h"

namespace tarnwick {
namespace {

// Channels are plain ints rather than bytes, so the sums and differences taken below can't wrap.
// The defaulted equality also lets whole vectors of pixels be compared.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Reads straight from the section's memory. GDI may still hold drawing calls in its batch, so
// without the flush this could return a pixel from before the last drawing. There is no range
// check; callers keep x and y inside the picture.
Rgb At(const DibSection& picture, int x, int y) {
    ::GdiFlush();
    // Rows are stored bottom-up, so y counted from the top is turned round: in a picture 150 high,
    // y = 0 is memory row 149. The cast comes before the multiplication so that the offset is
    // computed in the wide type.
    const std::uint8_t* px =
        picture.Bits() + static_cast<std::ptrdiff_t>(picture.Height() - 1 - y) * picture.BytesPerScanLine() +
        3 * x;
    // A pixel's three bytes lie in memory as blue, green, red.
    return {px[2], px[1], px[0]};
}

// The counterpart of At, with the same row flip. It doesn't flush, as it is used to fill pictures
// before anything is drawn on them. Each channel must already be within 0 to 255, since the cast
// keeps just the low byte.
void Set(DibSection& picture, int x, int y, Rgb c) {
    std::uint8_t* px = picture.Bits() +
                       static_cast<std::ptrdiff_t>(picture.Height() - 1 - y) * picture.BytesPerScanLine() +
                       3 * x;
    px[0] = static_cast<std::uint8_t>(c.b);
    px[1] = static_cast<std::uint8_t>(c.g);
    px[2] = static_cast<std::uint8_t>(c.r);
}

// Every pixel different from its neighbours, in mid tones, so any ink or any shift shows.
Rgb Pattern(int x, int y) {
    // Each channel stays within 64 to 191, so a pattern pixel is never black or white. One step
    // right from (0,0) goes from 64,64,64 to 71,69,77.
    return {64 + (x * 7 + y * 3) % 128, 64 + (x * 5 + y * 11) % 128, 64 + (x * 13 + y * 2) % 128};
}

// The fill is a plain function pointer, so the lambdas passed by the tests can't capture anything.
// Creation is checked with EXPECT because gtest's ASSERT macros work only in functions returning
// void.
DibSection Picture(int width, int height, Rgb (*fill)(int, int) = Pattern) {
    DibSection picture;
    EXPECT_TRUE(picture.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Set(picture, x, y, fill(x, y));
    return picture;
}

// Builds a mark as a single drag does: started at one point, then moved once to the other. The
// mark belongs to no document until a test adds it.
Mark Shape(MarkTool tool, PixelPoint from, PixelPoint to, std::size_t color = 0, int size = 3) {
    Mark mark = StartMark(tool, {color, size}, 96, from);
    DragMarkTo(mark, to);
    return mark;
}

// Right and bottom are exclusive, so a box from 20 to 91 is 71 pixels wide.
bool Inside(const PixelRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
// It is used where smoothed edges make an exact match too strict.
int Distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

Rgb Of(MarkColor c) {
    return {c.red, c.green, c.blue};
}

// gtest builds a new fixture for each test, so no canvas state passes from one test to another.
// Within a test the same canvas is used for several drawings.
class MarkupCanvasTest : public ::testing::Test {
  protected:
    MarkupCanvas canvas_;
};

TEST_F(MarkupCanvasTest, ARedactionBoxIsItsColourToThePixelOverMarksDrawnBeforeAndAfterIt) {
    DibSection picture = Picture(200, 150);
    MarkupDocument document(200, 150);
    // The box is added second, after the arrow and before the ellipse, text, step and marker, so
    // the result can't come from being drawn last.
    const Mark box = Shape(MarkTool::Redact, {20, 30}, {91, 71}, 6);
    Mark before = Shape(MarkTool::Arrow, {5, 50}, {150, 50}, 0, 8);
    const Mark after = Shape(MarkTool::Marker, {40, 10}, {40, 140}, 2, 30);
    ASSERT_TRUE(document.Add(before));
    ASSERT_TRUE(document.Add(box));
    ASSERT_TRUE(document.Add(Shape(MarkTool::Ellipse, {10, 20}, {120, 90}, 4, 5)));
    // The text starts at (25,35), inside the box, so its first letters would show there if later
    // marks could paint over a redaction.
    Mark text = StartMark(MarkTool::Text, {7, 24}, 96, {25, 35});
    for (wchar_t c : std::wstring(L"secret"))
        TypeIntoText(text, c);
    ASSERT_TRUE(document.Add(text));
    ASSERT_TRUE(document.Add(StartMark(MarkTool::Step, {0, 40}, 96, {90, 70})));
    ASSERT_TRUE(document.Add(after));
    ASSERT_TRUE(canvas_.Flatten(picture, document));

    const PixelRect hidden = MarkBox(box);
    // Counting the checked pixels guards against an empty or shrunken MarkBox, with which the loop
    // would pass without looking at the whole box.
    long inside = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (Inside(hidden, x, y)) {
                ASSERT_EQ(At(picture, x, y), (Rgb{0, 0, 0})) << "at " << x << "," << y;
                ++inside;
            }
        }
    }
    // The drag from (20,30) to (91,71) covers columns 20 to 90 and rows 30 to 70, which is 71 by
    // 41, or 2911 pixels.
    EXPECT_EQ(inside, 71 * 41);
    // The pixels just past its edge are not the box's: nothing of it spreads.
    for (int x = 20; x < 91; ++x) {
        // Rows 29 and 71 are the first ones above and below the box. Other marks cross them, so
        // they can't be compared with the pattern; it is enough that they are not black.
        EXPECT_NE(At(picture, x, 29), (Rgb{0, 0, 0}));
        EXPECT_NE(At(picture, x, 71), (Rgb{0, 0, 0}));
    }
    // The arrow's tip ends at (150,50), so from row 75 down this column is clear of every mark and
    // must still hold the pattern exactly.
    for (int y = 75; y < 150; ++y)
        EXPECT_EQ(At(picture, 150, y), Pattern(150, y)) << "far from every mark";
}

TEST_F(MarkupCanvasTest, AMosaicBoxDoesNotDependOnThePixelsItCovers) {
    const PixelRect hidden{60, 40, 160, 100};
    // Both pictures start equal, then the second gets different pixels inside the box alone. Any
    // difference after drawing must therefore come from what the box covers.
    DibSection one = Picture(220, 160);
    DibSection two = Picture(220, 160);
    for (int y = hidden.top; y < hidden.bottom; ++y)
        for (int x = hidden.left; x < hidden.right; ++x)
            Set(two, x, y, {(x * 31 + y * 17) % 256, (x * x + y) % 256, (y * y * 3 + x) % 256});
    MarkupDocument document(220, 160);
    // The line is added before the mosaic and the pen stroke after it, and both cross the box, so
    // neither order may let covered pixels through.
    ASSERT_TRUE(document.Add(Shape(MarkTool::Line, {0, 70}, {219, 75}, 0, 4)));
    ASSERT_TRUE(document.Add(
        Shape(MarkTool::Mosaic, {hidden.left, hidden.top}, {hidden.right, hidden.bottom}, 0, 10)));
    ASSERT_TRUE(document.Add(Shape(MarkTool::Pen, {70, 30}, {150, 110}, 4, 3)));
    ASSERT_TRUE(canvas_.Flatten(one, document));
    ASSERT_TRUE(canvas_.Flatten(two, document));
    ::GdiFlush();
    // Whole scan lines are compared, not just pixels. At 220 pixels a row is 660 bytes, already a
    // multiple of four, so there are no padding bytes that could differ.
    const std::size_t bytes = static_cast<std::size_t>(one.BytesPerScanLine()) * one.Height();
    EXPECT_EQ(std::memcmp(one.Bits(), two.Bits(), bytes), 0) << "what the mosaic covers shows through";
    // It looks pixelated: each cell one colour, neighbouring cells not all the same.
    int changes = 0;
    // The step equals the mosaic's size of 10, and cells start at the box's top-left corner. The
    // 100 by 60 box thus gives 10 by 6 cells.
    for (int y = hidden.top; y < hidden.bottom; y += 10) {
        for (int x = hidden.left; x < hidden.right; x += 10) {
            const Rgb cell = At(one, x, y);
            // The corner opposite the cell's first pixel, then one near its middle, stand for the
            // whole cell.
            EXPECT_EQ(At(one, x + 9, y + 9), cell);
            EXPECT_EQ(At(one, x + 4, y + 6), cell);
            // Compares a cell with its right neighbour. The last column has none and is compared
            // with itself, adding nothing, so at most 6 rows of 9, or 54 changes, can be counted.
            changes += At(one, x + 10 < hidden.right ? x + 10 : x, y) == cell ? 0 : 1;
        }
    }
    EXPECT_GT(changes, 20);
}

TEST_F(MarkupCanvasTest, TheMarkerTintsThePatternUnderItAndLeavesItReadable) {
    // Stripes: black text on white paper, four pixels each.
    const auto stripes = [](int x, int) { return (x / 4) % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; };
    DibSection picture = Picture(200, 100, stripes);
    MarkupDocument document(200, 100);
    // Uses the marker's default style, so the limits below hold for what a user gets without
    // choosing a colour or size.
    Mark marker = StartMark(MarkTool::Marker, MarkStyles().Of(MarkTool::Marker), 96, {10, 50});
    // 180 short moves that waver between rows 49 and 51, as a hand would. The tint must stay
    // within the limits although the stroke keeps overlapping itself.
    for (int x = 11; x <= 190; ++x)
        DragMarkTo(marker, {x, 50 + (x % 3) - 1});
    ASSERT_TRUE(document.Add(marker));
    ASSERT_TRUE(canvas_.Flatten(picture, document));
    // Checks the middle row, leaving out 20 columns at each end of the stroke, where the shape of
    // its ends would matter.
    for (int x = 30; x < 170; ++x) {
        const Rgb p = At(picture, x, 50);
        if ((x / 4) % 2) {
            // The paper takes the yellow: red and green stay high, blue falls.
            EXPECT_GT(p.r, 200) << x;
            EXPECT_GT(p.g, 180) << x;
            EXPECT_LT(p.b, 150) << x;
        } else {
            // The three channels together must stay below 30, so a tint that lightens dark pixels
            // as it covers them fails here.
            EXPECT_LT(p.r + p.g + p.b, 30) << "the text stays dark at " << x;
        }
    }
    // Away from the stroke nothing changed.
    for (int x = 0; x < 200; ++x) {
        EXPECT_EQ(At(picture, x, 5), stripes(x, 5));
        EXPECT_EQ(At(picture, x, 95), stripes(x, 95));
    }
}

TEST_F(MarkupCanvasTest, AnArrowsShaftRunsAlongTheDragAndItsHeadIsAtTheEnd) {
    DibSection picture = Picture(300, 200, [](int, int) { return Rgb{255, 255, 255}; });
    MarkupDocument document(300, 200);
    const Mark arrow = Shape(MarkTool::Arrow, {20, 150}, {260, 30}, 0, 4);
    ASSERT_TRUE(document.Add(arrow));
    ASSERT_TRUE(canvas_.Flatten(picture, document));
    const Rgb ink = Of(arrow.color);
    // Point at a fraction of the drag, whose vector is (240,-120). At 0.5 that is (140,90).
    const auto along = [](float t) {
        return PixelPoint{static_cast<int>(20 + 240 * t), static_cast<int>(150 - 120 * t)};
    };
    // Stops short of 0.9 to keep to the shaft. The tolerance of 60 allows for a smoothed edge, as
    // the point is cut down to whole pixels.
    for (float t = 0.02f; t < 0.9f; t += 0.04f) {
        const PixelPoint p = along(t);
        EXPECT_LT(Distance(At(picture, p.x, p.y), ink), 60) << "the shaft at " << t;
    }
    // Ink across the line: wide at the head, the shaft's width in the middle.
    const auto widthAt = [&](float t) {
        const PixelPoint p = along(t);
        int inked = 0;
        // Takes 61 samples on a line across the arrow and counts those near its colour. The count
        // grows with the width of the ink, so two places can be compared without knowing the exact
        // width.
        for (int k = -30; k <= 30; ++k) {
            // Across the drag: its direction is (2, -1) / sqrt(5); across is (1, 2).
            const int x = p.x + k / 2, y = p.y + k;
            // At has no range check, so samples off the picture are skipped.
            if (x >= 0 && x < 300 && y >= 0 && y < 200 && Distance(At(picture, x, y), ink) < 120)
                ++inked;
        }
        return inked;
    };
    EXPECT_GT(widthAt(0.96f), 2 * widthAt(0.5f));
    // The tip narrows to a point and is smoothed into the white, hence the far looser tolerance
    // than on the shaft.
    EXPECT_LT(Distance(At(picture, 259, 31), ink), 200) << "ink at the tip";
    // Nothing past the tip, nor behind the start.
    EXPECT_EQ(At(picture, 266, 27), (Rgb{255, 255, 255}));
    // Both points lie on the drag's own line: (266,27) is 6 right and 3 up from the end, (12,154)
    // is 8 left and 4 down from the start.
    EXPECT_EQ(At(picture, 12, 154), (Rgb{255, 255, 255}));
}

TEST_F(MarkupCanvasTest, ARectanglesOutlineIsInItsColourAndItsInsideUnchanged) {
    DibSection picture = Picture(200, 150);
    MarkupDocument document(200, 150);
    const Mark rect = Shape(MarkTool::Rectangle, {30, 20}, {170, 120}, 4, 5);
    ASSERT_TRUE(document.Add(rect));
    ASSERT_TRUE(canvas_.Flatten(picture, document));
    const Rgb ink = Of(rect.color);
    for (int x = 30; x < 170; x += 3) {
        // The outline of size 5 lies wholly within the dragged box: rows 20 to 24 at the top and
        // 115 to 119 at the bottom. Equality is exact, so these edges may not be smoothed.
        for (int d = 0; d < 5; ++d) {
            EXPECT_EQ(At(picture, x, 20 + d), ink);
            EXPECT_EQ(At(picture, x, 119 - d), ink);
        }
    }
    for (int y = 20; y < 120; y += 3)
        EXPECT_EQ(At(picture, 30, y), ink);
    // The area left after taking 5 pixels off each side: columns 35 to 164 and rows 25 to 114.
    for (int y = 25; y < 115; ++y)
        for (int x = 35; x < 165; ++x)
            ASSERT_EQ(At(picture, x, y), Pattern(x, y)) << "inside at " << x << "," << y;
    for (int x = 0; x < 200; ++x)
        EXPECT_EQ(At(picture, x, 19), Pattern(x, 19)) << "outside at " << x;
}

TEST_F(MarkupCanvasTest, TextGivesInkInItsBoxAndNoneOutsideIt) {
    DibSection picture = Picture(300, 120, [](int, int) { return Rgb{255, 255, 255}; });
    MarkupDocument document(300, 120);
    Mark text = StartMark(MarkTool::Text, {6, 24}, 96, {40, 30});
    TypeIntoText(text, L'A');
    TypeIntoText(text, L'b');
    ASSERT_TRUE(document.Add(text));
    ASSERT_TRUE(canvas_.Flatten(picture, document));
    const PixelRect box = canvas_.TextBounds(text);
    EXPECT_GT(box.Width(), 10);
    EXPECT_GT(box.Height(), 20);
    // Each non-white pixel is counted as in or out of the box, so ink beyond TextBounds fails. The
    // live view relies on such bounds when it picks what to repaint.
    long inked = 0, outside = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool ink = At(picture, x, y) != Rgb{255, 255, 255};
            (Inside(box, x, y) ? inked : outside) += ink ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 40);
    EXPECT_EQ(outside, 0);
    // The caret follows the last character, one line high.
    const PixelRect caret = canvas_.TextCaret(text);
    // The caret must be in the right half of the box, which rules out one left at the start of the
    // text.
    EXPECT_GE(caret.left, box.left + box.Width() / 2);
    EXPECT_LE(caret.left, box.right);
    EXPECT_GE(caret.Height(), 24);
}

TEST_F(MarkupCanvasTest, StepsShowTheirOwnNumbers) {
    DibSection picture = Picture(300, 100, [](int, int) { return Rgb{255, 255, 255}; });
    MarkupDocument document(300, 100);
    // The three marks differ only in x, and nothing here sets a number.
    for (int x : {50, 150, 250})
        ASSERT_TRUE(document.Add(StartMark(MarkTool::Step, MarkStyles().Of(MarkTool::Step), 96, {x, 50})));
    ASSERT_TRUE(canvas_.Flatten(picture, document));
    // Copies 27 by 27 pixels around a step's centre. Placement and white background are the same
    // for all three, so only the number can make two crops differ.
    const auto crop = [&](int cx) {
        std::vector<Rgb> pixels;
        for (int y = 37; y < 64; ++y)
            for (int x = cx - 13; x < cx + 14; ++x)
                pixels.push_back(At(picture, x, y));
        return pixels;
    };
    const auto one = crop(50), two = crop(150), three = crop(250);
    EXPECT_NE(one, two);
    EXPECT_NE(two, three);
    EXPECT_NE(one, three);
    // Each a filled circle of the step's colour with a light number on it.
    const Rgb ink = Of(MarkStyles().Of(MarkTool::Step).Color());
    for (int cx : {50, 150, 250}) {
        // Ten pixels left of the centre is still on the circle but clear of the digit; twenty
        // pixels left is already off it.
        EXPECT_EQ(At(picture, cx - 10, 50), ink);
        int light = 0;
        // The digit is looked for in a 13 by 17 window around the centre, by its high green
        // channel.
        for (int y = 42; y < 59; ++y)
            for (int x = cx - 6; x < cx + 7; ++x)
                light += At(picture, x, y).g > 200 ? 1 : 0;
        EXPECT_GT(light, 5) << "the number of the step at " << cx;
        EXPECT_EQ(At(picture, cx - 20, 50), (Rgb{255, 255, 255}));
    }
}

// The live view: a target window stand-in, a snapshot, and a band inside them.
TEST_F(MarkupCanvasTest, TheLiveViewIsClippedToTheBandAndShowsWhatTheDeliveryWill) {
    DibSection snapshot = Picture(400, 300);
    // The flat green occurs nowhere in the pattern, whose red is at least 64, so a pixel the
    // canvas left alone is easy to tell.
    DibSection target = Picture(400, 300, [](int, int) { return Rgb{10, 200, 10}; });
    const PixelPoint origin{60, 50};
    MarkupDocument document(250, 180);
    // Marks are in band pixels, with (0,0) at the origin (60,50) of the window. Several run past
    // the band's 250 by 180 on purpose, to put the clipping to work.
    ASSERT_TRUE(document.Add(Shape(MarkTool::Arrow, {-40, 90}, {300, 100}, 0, 6)));
    ASSERT_TRUE(document.Add(Shape(MarkTool::Ellipse, {200, 150}, {320, 260}, 1, 4)));
    ASSERT_TRUE(document.Add(Shape(MarkTool::Mosaic, {100, 20}, {180, 70}, 0, 8)));
    ASSERT_TRUE(document.Add(Shape(MarkTool::Redact, {-20, -20}, {30, 30}, 6)));
    Mark pen = StartMark(MarkTool::Pen, {3, 3}, 96, {10, 170});
    for (int i = 0; i < 3000; ++i)
        DragMarkTo(pen, {10 + i / 10, 170 + (i % 40) - 20});
    ASSERT_TRUE(document.Add(pen));
    // Handed over beside the document, as the mark still under the pointer is. It is added to a
    // copy of the document later for the comparison.
    const Mark inProgress = Shape(MarkTool::Line, {0, 0}, {400, 300}, 3, 5);

    const PixelRect dirty[] = {{0, 0, 400, 300}};
    ASSERT_TRUE(canvas_.DrawLive(target.MemDC(), snapshot.MemDC(), dirty, origin, document, &inProgress));
    const PixelRect band{60, 50, 310, 230};
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (!Inside(band, x, y)) {
                ASSERT_EQ(At(target, x, y), (Rgb{10, 200, 10})) << "drawn off the band at " << x << "," << y;
            }
        }
    }

    // The delivery of the same marks (the one being drawn added) gives the same pixels.
    DibSection cut = Picture(250, 180, [](int x, int y) { return Pattern(x + 60, y + 50); });
    MarkupDocument delivered = document;
    // Added last, as the live view was given it on top of the document's marks.
    ASSERT_TRUE(delivered.Add(inProgress));
    ASSERT_TRUE(canvas_.Flatten(cut, delivered));
    long differing = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 250; ++x) {
            const Rgb a = At(cut, x, y), b = At(target, x + 60, y + 50);
            // Every differing pixel raises the count, but just the first ten are reported, to keep
            // a failure readable.
            if (a != b && differing++ < 10)
                ADD_FAILURE() << x << "," << y << ": " << a.r << " " << a.g << " " << a.b << " live " << b.r
                              << " " << b.g << " " << b.b;
        }
    }
    EXPECT_EQ(differing, 0);
    // The redaction reaching past the band's corner is cut there, and exact inside.
    EXPECT_EQ(At(target, 60, 50), (Rgb{0, 0, 0}));
    // The redaction ends before 30 in band pixels, so its last one is (29,29), which is (89,79) in
    // the window.
    EXPECT_EQ(At(target, 89, 79), (Rgb{0, 0, 0}));

    // A small dirty rectangle repaints only itself.
    DibSection again = Picture(400, 300, [](int, int) { return Rgb{10, 200, 10}; });
    // The line being drawn crosses this part: its band point (72,54) is (132,104) in the window. A
    // line or pattern that depended on the dirty rectangle's position would differ from the full
    // painting.
    const PixelRect part[] = {{100, 100, 140, 130}};
    ASSERT_TRUE(canvas_.DrawLive(again.MemDC(), snapshot.MemDC(), part, origin, document, &inProgress));
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            const Rgb want = Inside(part[0], x, y) ? At(target, x, y) : Rgb{10, 200, 10};
            ASSERT_EQ(At(again, x, y), want) << "at " << x << "," << y;
        }
    }
}

TEST_F(MarkupCanvasTest, TypingAtTheEndOfALongTextRepaintsOnlyTheEndOfItsLastLine) {
    Mark before = StartMark(MarkTool::Text, {0, 18}, 96, {10, 10});
    // The last step of the loop also asks for a new line, so the Q typed below follows a line
    // break instead of a long row of letters.
    for (int i = 0; i < 3000; ++i) {
        TypeIntoText(before, static_cast<wchar_t>(L'a' + i % 26));
        if (i % 100 == 99)
            NewLineInText(before);
    }
    Mark after = before;
    TypeIntoText(after, L'Q');
    const PixelRect band{0, 0, 4000, 4000};
    std::vector<PixelRect> changed;
    canvas_.ChangedCover(&before, &after, band, changed);
    ASSERT_FALSE(changed.empty());
    const PixelRect whole = canvas_.TextBounds(after);
    // The old caret has to be in the repaint, or it would stay on screen beside the new one.
    const PixelRect caret = canvas_.TextCaret(before);
    long long area = 0;
    bool holdsCaret = false;
    for (const PixelRect& r : changed) {
        // Overlapping rectangles are counted twice, so the sum can only be too large and the limit
        // below stays strict.
        area += static_cast<long long>(r.Width()) * r.Height();
        // One rectangle must hold the old caret from near its top to its bottom; two that cover
        // half each don't count.
        holdsCaret = holdsCaret || (Inside(r, caret.left, caret.top + 2) && r.bottom >= caret.bottom);
    }
    EXPECT_TRUE(holdsCaret);
    // The repaint must be under a twentieth of the text's whole box.
    EXPECT_LT(area * 20, static_cast<long long>(whole.Width()) * whole.Height());

    // Erasing that character again repaints the same place.
    changed.clear();
    canvas_.ChangedCover(&after, &before, band, changed);
    ASSERT_FALSE(changed.empty());
}

// A move of a straight mark being dragged: every pixel the move changes lies in what the canvas
// says to repaint (a pixel missed keeps the old mark's ink on the screen), at the slopes and widths
// whose rows the repaint's bands follow, the start shared as a drag shares it.
struct MoveCase {
    const char* name;
    MarkTool tool;
    PixelPoint from, before, after;
    int size;
};

const MoveCase kMoves[] = {
    {"arrow_growing_along_itself", MarkTool::Arrow, {20, 380}, {200, 20}, {215, -10}, 3},
    {"arrow_turning", MarkTool::Arrow, {20, 380}, {300, 60}, {330, 95}, 3},
    {"arrow_shallow", MarkTool::Arrow, {10, 200}, {390, 190}, {392, 214}, 6},
    {"arrow_nearly_upright", MarkTool::Arrow, {200, 395}, {205, 10}, {189, 12}, 5},
    {"arrow_leaving_the_band", MarkTool::Arrow, {50, 50}, {450, 500}, {470, 300}, 8},
    {"arrow_shortened", MarkTool::Arrow, {300, 40}, {60, 360}, {200, 170}, 4},
    {"wide_line_at_45_degrees", MarkTool::Line, {30, 30}, {300, 300}, {320, 320}, 12},
    {"marker_of_two_points", MarkTool::Marker, {20, 20}, {380, 300}, {380, 340}, 24},
    {"pen_of_two_points_upwards", MarkTool::Pen, {390, 390}, {100, 30}, {90, 60}, 9},
};

TEST_F(MarkupCanvasTest, EveryPixelADragsMoveChangesIsRepainted) {
    const PixelRect band{0, 0, 400, 400};
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        Mark before = StartMark(c.tool, {1, c.size}, 96, c.from);
        DragMarkTo(before, c.before);
        Mark after = before;
        DragMarkTo(after, c.after);
        DibSection was = Picture(400, 400), is = Picture(400, 400);
        MarkupDocument one(400, 400), other(400, 400);
        ASSERT_TRUE(one.Add(before));
        ASSERT_TRUE(other.Add(after));
        ASSERT_TRUE(canvas_.Flatten(was, one));
        ASSERT_TRUE(canvas_.Flatten(is, other));
        std::vector<PixelRect> moved, appeared;
        canvas_.ChangedCover(&before, &after, band, moved);
        canvas_.ChangedCover(nullptr, &after, band, appeared);
        long missed = 0, changed = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                const auto named = [&](const std::vector<PixelRect>& rects) {
                    for (const PixelRect& r : rects)
                        if (Inside(r, x, y))
                            return true;
                    return false;
                };
                if (At(was, x, y) != At(is, x, y) && (++changed, !named(moved)) && missed++ < 5)
                    ADD_FAILURE() << "the move's change at " << x << "," << y << " is not repainted";
                if (At(is, x, y) != Pattern(x, y) && !named(appeared) && missed++ < 5)
                    ADD_FAILURE() << "the mark's ink at " << x << "," << y << " is not repainted";
            }
        }
        EXPECT_EQ(missed, 0);
        EXPECT_GT(changed, 0) << "a move that changes nothing checks nothing";
    }
}

TEST_F(MarkupCanvasTest, ANothingPictureCannotBeMarkedButAnUnmarkedOneIsFine) {
    // No Create is called, so there are no pixels. With nothing to draw Flatten reports success,
    // but a single mark makes it fail, so a caller can't deliver a picture lacking its redaction.
    DibSection empty;
    MarkupDocument document(10, 10);
    EXPECT_TRUE(canvas_.Flatten(empty, document));
    ASSERT_TRUE(document.Add(Shape(MarkTool::Redact, {1, 1}, {5, 5})));
    EXPECT_FALSE(canvas_.Flatten(empty, document));
}

// The band's picture kept marked (MarkedBand) against a full flatten of the same document on a fresh
// cut, after every step of a session: adds, undos and redos, redactions before and after the marks
// they cover, a mosaic whose ring a later redaction reaches. And a live paint of a mark in progress
// from it shows what the delivery would and gives the picture back as it was.
struct Step {
    enum Kind { kAdd, kUndo, kRedo } kind = kAdd;
    Mark mark;
};

Step Add(Mark mark) {
    return {Step::kAdd, std::move(mark)};
}
const Step kUndo{Step::kUndo, {}};
const Step kRedo{Step::kRedo, {}};

Mark Typed(PixelPoint at, const std::wstring& text, int size = 18) {
    Mark mark = StartMark(MarkTool::Text, {0, size}, 96, at);
    for (wchar_t c : text)
        TypeIntoText(mark, c);
    return mark;
}

Mark Stroke(MarkTool tool, PixelPoint from, int points, std::size_t color = 0, int size = 3) {
    Mark mark = StartMark(tool, {color, size}, 96, from);
    for (int i = 1; i <= points; ++i)
        DragMarkTo(mark, {from.x + i * 3, from.y + (i % 7) * 2 - 6});
    return mark;
}

Mark Numbered(PixelPoint at) {
    return StartMark(MarkTool::Step, MarkStyles().Of(MarkTool::Step), 96, at);
}

struct SessionCase {
    const char* name;
    std::vector<Step> steps;
    // Drawn live over the result.
    Mark inProgress;
};

std::ostream& operator<<(std::ostream& os, const SessionCase& c) {
    return os << c.name;
}

constexpr PixelPoint kBandAt{40, 30};
constexpr int kBandW = 220, kBandH = 160;

const SessionCase kSessions[] = {
    {"redaction_before_the_marks_over_it",
     {Add(Shape(MarkTool::Redact, {30, 40}, {120, 100}, 6)),
      Add(Shape(MarkTool::Arrow, {5, 60}, {200, 80}, 0, 8)),
      Add(Stroke(MarkTool::Marker, {20, 70}, 50, 2, 24)), Add(Typed({40, 50}, L"hidden")),
      Add(Shape(MarkTool::Ellipse, {10, 20}, {150, 130}, 4, 5)), Add(Numbered({100, 90}))},
     Shape(MarkTool::Line, {0, 0}, {219, 159}, 3, 5)},
    {"redaction_after_the_marks_it_covers",
     {Add(Shape(MarkTool::Arrow, {5, 60}, {200, 80}, 0, 8)), Add(Stroke(MarkTool::Pen, {10, 50}, 60, 4, 4)),
      Add(Shape(MarkTool::Redact, {30, 40}, {120, 100}, 7)),
      Add(Shape(MarkTool::Line, {0, 150}, {219, 10}, 1, 6))},
     Shape(MarkTool::Redact, {100, 20}, {180, 140}, 6)},
    {"mosaic_beside_later_redactions",
     {Add(Shape(MarkTool::Mosaic, {60, 40}, {140, 100}, 0, 10)),
      Add(Shape(MarkTool::Redact, {139, 50}, {200, 90}, 4)),
      Add(Shape(MarkTool::Line, {0, 70}, {219, 75}, 0, 4)),
      Add(Shape(MarkTool::Mosaic, {120, 80}, {210, 150}, 0, 6)),
      Add(Shape(MarkTool::Redact, {20, 20}, {62, 42}, 2)), kUndo, kRedo},
     // Away from the others' rings: while it is dragged they keep their cells.
     Shape(MarkTool::Mosaic, {150, 5}, {215, 35}, 0, 8)},
    {"undo_and_redo",
     {Add(Shape(MarkTool::Rectangle, {10, 10}, {90, 70}, 1, 4)),
      Add(Shape(MarkTool::Redact, {50, 30}, {130, 90}, 6)),
      Add(Shape(MarkTool::Arrow, {0, 100}, {210, 20}, 0, 6)), kUndo, kUndo, kRedo,
      Add(Shape(MarkTool::Line, {20, 150}, {200, 140}, 5, 3)), kUndo, kRedo, kRedo},
     Stroke(MarkTool::Marker, {10, 40}, 60, 2, 18)},
    {"every_tool_then_undo_and_redo",
     {Add(Shape(MarkTool::Rectangle, {10, 10}, {60, 50})),
      Add(Shape(MarkTool::Ellipse, {70, 10}, {130, 50}, 2)), Add(Shape(MarkTool::Arrow, {10, 70}, {90, 70})),
      Add(Shape(MarkTool::Line, {100, 65}, {150, 95}, 3)), Add(Stroke(MarkTool::Pen, {160, 10}, 20)),
      Add(Stroke(MarkTool::Marker, {100, 60}, 30, 2, 18)), Add(Typed({10, 100}, L"Ab")),
      Add(Numbered({110, 120})), Add(Numbered({150, 120})),
      Add(Shape(MarkTool::Redact, {120, 100}, {170, 140})),
      Add(Shape(MarkTool::Mosaic, {140, 45}, {190, 85}, 0, 5)), kUndo, kUndo, kUndo, kRedo, kRedo,
      Add(Numbered({190, 125}))},
     Typed({60, 20}, L"typing")},
};

class MarkedBandTest : public ::testing::TestWithParam<SessionCase> {
  protected:
    // The document after the first `count` steps, kept in a MarkedBand as the session keeps it.
    DibSection Kept(std::size_t count, MarkupDocument& document) {
        MarkedBand band(canvas_);
        EXPECT_TRUE(
            band.Start(snapshot_.MemDC(), {kBandAt.x, kBandAt.y, kBandAt.x + kBandW, kBandAt.y + kBandH}));
        Apply(count, document, &band);
        DibSection picture;
        EXPECT_TRUE(band.Take(picture));
        EXPECT_FALSE(band.IsHeld()) << "nothing kept once handed over";
        return picture;
    }
    void Apply(std::size_t count, MarkupDocument& document, MarkedBand* band) {
        const std::vector<Step>& steps = GetParam().steps;
        for (std::size_t i = 0; i < count; ++i) {
            if (steps[i].kind == Step::kAdd && document.Add(steps[i].mark) && band)
                band->Added(document);
            else if (steps[i].kind == Step::kUndo && document.Undo() && band)
                band->Rebuild(document);
            else if (steps[i].kind == Step::kRedo && document.Redo() && band)
                band->Added(document);
        }
    }
    // What the delivery made before the band was kept marked: the cut, then every mark drawn.
    DibSection Flattened(const MarkupDocument& document) {
        DibSection cut =
            Picture(kBandW, kBandH, [](int x, int y) { return Pattern(x + kBandAt.x, y + kBandAt.y); });
        MarkupCanvas fresh;
        EXPECT_TRUE(fresh.Flatten(cut, document));
        return cut;
    }
    static long Differing(const DibSection& a, const DibSection& b) {
        ::GdiFlush();
        long differing = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (At(a, x, y) != At(b, x, y) && differing++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y;
        return differing;
    }

    MarkupCanvas canvas_;
    DibSection snapshot_ = Picture(320, 240);
};

TEST_P(MarkedBandTest, EqualsAFullFlattenAfterEveryStep) {
    for (std::size_t count = 1; count <= GetParam().steps.size(); ++count) {
        SCOPED_TRACE("after step " + std::to_string(count));
        MarkupDocument kept(kBandW, kBandH), full(kBandW, kBandH);
        const DibSection picture = Kept(count, kept);
        Apply(count, full, nullptr);
        ASSERT_EQ(picture.Width(), kBandW);
        ASSERT_EQ(picture.Height(), kBandH);
        const std::size_t bytes = static_cast<std::size_t>(picture.BytesPerScanLine()) * kBandH;
        const DibSection flattened = Flattened(full);
        ::GdiFlush();
        EXPECT_EQ(std::memcmp(picture.Bits(), flattened.Bits(), bytes), 0) << Differing(picture, flattened);
    }
}

TEST_P(MarkedBandTest, ALivePaintShowsTheDeliveryAndLeavesThePictureAsItWas) {
    const std::size_t count = GetParam().steps.size();
    MarkupDocument document(kBandW, kBandH);
    MarkedBand band(canvas_);
    ASSERT_TRUE(
        band.Start(snapshot_.MemDC(), {kBandAt.x, kBandAt.y, kBandAt.x + kBandW, kBandAt.y + kBandH}));
    Apply(count, document, &band);
    DibSection target = Picture(320, 240, [](int, int) { return Rgb{10, 200, 10}; });
    // The whole window, then a piece across the mark in progress: each repaints only itself.
    const PixelRect whole[] = {{0, 0, 320, 240}};
    ASSERT_TRUE(band.Paint(target.MemDC(), whole, document, &GetParam().inProgress));
    const PixelRect parts[] = {{60, 50, 120, 90}, {150, 100, 250, 180}};
    DibSection pieces = Picture(320, 240, [](int, int) { return Rgb{10, 200, 10}; });
    {
        // As a paint's DC is: clipped to the rectangles it repaints.
        unique_hrgn clip(::CreateRectRgn(parts[0].left, parts[0].top, parts[0].right, parts[0].bottom));
        unique_hrgn second(::CreateRectRgn(parts[1].left, parts[1].top, parts[1].right, parts[1].bottom));
        ::CombineRgn(clip.get(), clip.get(), second.get(), RGN_OR);
        ::SelectClipRgn(pieces.MemDC(), clip.get());
        ASSERT_TRUE(band.Paint(pieces.MemDC(), parts, document, &GetParam().inProgress));
        ::SelectClipRgn(pieces.MemDC(), nullptr);
    }

    MarkupDocument delivered = document;
    ASSERT_TRUE(delivered.Add(GetParam().inProgress));
    const DibSection want = Flattened(delivered);
    long differing = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool onBand =
                x >= kBandAt.x && x < kBandAt.x + kBandW && y >= kBandAt.y && y < kBandAt.y + kBandH;
            const Rgb shown = onBand ? At(want, x - kBandAt.x, y - kBandAt.y) : Rgb{10, 200, 10};
            const bool inPart = Inside(parts[0], x, y) || Inside(parts[1], x, y);
            if ((At(target, x, y) != shown || At(pieces, x, y) != (inPart ? shown : Rgb{10, 200, 10})) &&
                differing++ < 5)
                ADD_FAILURE() << "live at " << x << "," << y;
        }
    }
    EXPECT_EQ(differing, 0);

    DibSection picture;
    ASSERT_TRUE(band.Take(picture));
    EXPECT_EQ(Differing(picture, Flattened(document)), 0) << "the mark in progress left in the picture";
}

INSTANTIATE_TEST_SUITE_P(Sessions, MarkedBandTest, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

TEST(MarkedBand, HoldsNothingWithoutASnapshotOrBeforeItsStart) {
    MarkupCanvas canvas;
    MarkedBand band(canvas);
    MarkupDocument document(10, 10);
    DibSection out;
    EXPECT_FALSE(band.IsHeld());
    EXPECT_FALSE(band.Added(document));
    EXPECT_FALSE(band.Take(out));
    EXPECT_FALSE(band.Start(nullptr, {0, 0, 10, 10}));
    EXPECT_FALSE(band.IsHeld());
    EXPECT_EQ(out.Bits(), nullptr);
}

} // namespace
} // namespace tarnwick
