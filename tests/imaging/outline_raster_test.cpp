// The marks' rasteriser on a plain picture: exact coverage of a polygon's edges, holes, a
// translucent stroke inked once where it crosses itself, fills taller than a strip, clipping, and
// outlines too long or too far for one pass of the scan converter; and straight strokes, inked
// row by row, pixel for pixel as the rasteriser before that did (the reference beside this file).
#include "imaging/outline_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/outline_raster_reference.h"

namespace tarnwick {
namespace {

constexpr MarkColor kBlack{0, 0, 0};

class OutlineRasterTest : public ::testing::Test {
  protected:
    void SetUp() override { Blank(400, 300); }
    void Blank(int width, int height, std::uint8_t value = 255) {
        ASSERT_TRUE(picture_.Create(width, height));
        std::memset(picture_.Bits(), value, static_cast<std::size_t>(picture_.BytesPerScanLine()) * height);
    }
    // Blue, green, red of a pixel, top row first.
    const std::uint8_t* At(int x, int y) const {
        return picture_.Bits() +
               static_cast<std::ptrdiff_t>(picture_.Height() - 1 - y) * picture_.BytesPerScanLine() + 3 * x;
    }
    // The ink of the whole picture in pixels, black on white.
    double Ink() const {
        double ink = 0;
        for (int y = 0; y < picture_.Height(); ++y)
            for (int x = 0; x < picture_.Width(); ++x)
                ink += (255 - At(x, y)[1]) / 255.0;
        return ink;
    }
    bool Fill(const PixelRect& clip, std::uint8_t alpha = 255, InkBlend blend = InkBlend::Over,
              MarkColor color = kBlack) {
        const bool filled = raster_.Fill(TargetOf(picture_), clip, {0, 0}, color, alpha, blend);
        raster_.Clear();
        return filled;
    }
    PixelRect All() const { return {0, 0, picture_.Width(), picture_.Height()}; }

    DibSection picture_;
    OutlineRaster raster_;
};

TEST_F(OutlineRasterTest, APolygonsEdgesAreCoveredByTheirExactShareOfEachPixel) {
    const PointF square[] = {{10.5f, 10.5f}, {20.5f, 10.5f}, {20.5f, 20.5f}, {10.5f, 20.5f}};
    raster_.AddPolygon(square);
    ASSERT_TRUE(Fill(All()));
    EXPECT_NEAR(Ink(), 100.0, 0.5);
    EXPECT_EQ(At(15, 15)[1], 0) << "inside";
    EXPECT_NEAR(At(10, 15)[1], 128, 2) << "half of the left edge's pixels";
    EXPECT_NEAR(At(20, 15)[1], 128, 2);
    EXPECT_NEAR(At(10, 10)[1], 191, 2) << "a quarter of the corner's";
    EXPECT_EQ(At(9, 15)[1], 255);
    EXPECT_EQ(At(21, 15)[1], 255);
    // Either direction, the same ink.
    const PointF reversed[] = {{110.5f, 10.5f}, {110.5f, 20.5f}, {120.5f, 20.5f}, {120.5f, 10.5f}};
    raster_.AddPolygon(reversed);
    ASSERT_TRUE(Fill(All()));
    EXPECT_NEAR(Ink(), 200.0, 1.0);
}

TEST_F(OutlineRasterTest, AHoleLeavesItsInsideAndATranslucentStrokeIsInkedOnceWhereItCrossesItself) {
    const PointF outer[] = {{10, 10}, {110, 10}, {110, 110}, {10, 110}};
    const PointF inner[] = {{30, 30}, {90, 30}, {90, 90}, {30, 90}};
    raster_.AddPolygon(outer);
    raster_.AddPolygon(inner, true);
    ASSERT_TRUE(Fill(All()));
    EXPECT_EQ(At(60, 60)[1], 255);
    EXPECT_EQ(At(20, 60)[1], 0);
    EXPECT_NEAR(Ink(), 100.0 * 100 - 60 * 60, 1.0);

    Blank(400, 300);
    // A loop: down, right, up and back across the first leg, 12 pixels wide, at half strength.
    const PointF loop[] = {{200, 50}, {200, 250}, {300, 250}, {300, 150}, {150, 150}};
    raster_.AddStroke(loop, 12.0f);
    ASSERT_TRUE(Fill(All(), 128));
    const int once = At(250, 150)[1];
    EXPECT_NEAR(once, 127, 2);
    EXPECT_EQ(At(200, 150)[1], once) << "the crossing inked twice";
    EXPECT_EQ(At(300, 250)[1], once) << "the join inked twice";
    EXPECT_EQ(At(200, 100)[1], once);
}

TEST_F(OutlineRasterTest, AFillTallerThanAStripIsWholeAndNothingPassesTheClip) {
    Blank(900, 900);
    raster_.AddCircle({450.0f, 450.0f}, 400.0f);
    ASSERT_TRUE(Fill(All()));
    const double pi = 3.14159265358979;
    EXPECT_NEAR(Ink() / (pi * 400 * 400), 1.0, 0.002);
    for (int y : {255, 256, 511, 512, 767, 768})
        EXPECT_EQ(At(450, y)[1], 0) << "row " << y << " at a strip's edge";

    Blank(900, 900);
    const PixelRect clip{100, 200, 300, 700};
    raster_.AddCircle({450.0f, 450.0f}, 400.0f);
    const PointF across[] = {{0, 0}, {899, 899}};
    raster_.AddStroke(across, 9.0f);
    ASSERT_TRUE(Fill(clip));
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 900; ++x)
            if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
                ASSERT_EQ(At(x, y)[1], 255) << x << "," << y;
            }
    EXPECT_EQ(At(200, 450)[1], 0);
}

TEST_F(OutlineRasterTest, OutlinesTooLongOrTooFarForOnePassStillFill) {
    // A stroke of forty thousand segments, more than the scan converter takes at once, and a
    // polygon of as many points.
    std::vector<PointF> zigzag;
    for (int i = 0; i < 40000; ++i)
        zigzag.push_back({20.0f + (i % 360), 20.0f + 2.0f * static_cast<float>(i / 360) + (i % 2)});
    raster_.AddStroke(zigzag, 3.0f);
    ASSERT_TRUE(Fill(All()));
    EXPECT_EQ(At(100, 21)[1], 0);
    EXPECT_EQ(At(100, 260)[1], 255);
    Blank(400, 300);
    std::vector<PointF> round;
    for (int i = 0; i < 40000; ++i) {
        const double a = 2 * 3.14159265358979 * i / 40000;
        round.push_back(
            {static_cast<float>(200 + 100 * std::cos(a)), static_cast<float>(150 + 100 * std::sin(a))});
    }
    raster_.AddPolygon(round);
    ASSERT_TRUE(Fill(All()));
    EXPECT_NEAR(Ink() / (3.14159265358979 * 100 * 100), 1.0, 0.003);

    // A stroke that runs far off the picture inks its part on it, and nothing is lost or wrapped.
    Blank(400, 300);
    const PointF offPicture[] = {{50, 50}, {5e9f, 5e9f}};
    raster_.AddStroke(offPicture, 5.0f);
    ASSERT_TRUE(Fill(All()));
    EXPECT_EQ(At(100, 100)[1], 0);
    EXPECT_EQ(At(100, 40)[1], 255);
}

TEST_F(OutlineRasterTest, TheMarkersBlendTintsLightAndLeavesDarkDark) {
    const PointF bar[] = {{0, 0}, {400, 0}, {400, 300}, {0, 300}};
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 300; ++y)
            std::memset(const_cast<std::uint8_t*>(At(x, y)), 0, 3);
    raster_.AddPolygon(bar);
    ASSERT_TRUE(Fill(All(), 255, InkBlend::Multiply, {255, 230, 0}));
    EXPECT_EQ(At(100, 100)[0], 0);
    EXPECT_EQ(At(100, 100)[1], 0);
    EXPECT_EQ(At(100, 100)[2], 0);
    EXPECT_EQ(At(300, 100)[0], 0) << "white lost its blue";
    EXPECT_EQ(At(300, 100)[1], 230);
    EXPECT_EQ(At(300, 100)[2], 255);
}

// Straight strokes (an arrow's shaft with or without its head, a line, a two-point pen or marker)
// against the reference, on a picture of every shade so each blend shows, in both pixel sizes, with
// the journal put back afterwards.
struct Straight {
    PointF from;
    PointF to;
    float width;
    bool head;
};

class StraightStrokeTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 331;
    static constexpr int kHeight = 613; // more than two strips of rows
    struct Picture {
        std::vector<std::uint8_t> bits;
        RasterTarget Target(int pixelBytes, PixelJournal* journal) {
            RasterTarget t;
            t.top = bits.data() + static_cast<std::size_t>(kWidth) * pixelBytes * (kHeight - 1);
            t.width = kWidth;
            t.height = kHeight;
            t.stride = -static_cast<std::ptrdiff_t>(kWidth) * pixelBytes;
            t.pixelBytes = pixelBytes;
            t.journal = journal;
            return t;
        }
    };
    static Picture Shaded(int pixelBytes) {
        Picture p;
        p.bits.resize(static_cast<std::size_t>(kWidth) * kHeight * pixelBytes);
        for (std::size_t i = 0; i < p.bits.size(); ++i)
            p.bits[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        return p;
    }
    template <class Raster>
    static void Draw(Raster& raster, const Straight& s, const RasterTarget& target, const PixelRect& clip,
                     PointF offset, std::uint8_t alpha, InkBlend blend) {
        const PointF shaft[2] = {s.from, s.to};
        raster.AddStroke(shaft, s.width);
        if (s.head) {
            const float dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
            const float l = std::hypot(dx, dy), ux = dx / l, uy = dy / l, w = 2.0f * s.width;
            const PointF tip{s.to.x + 3.0f * w * ux, s.to.y + 3.0f * w * uy};
            const PointF head[3] = {
                tip, {s.to.x - w * uy, s.to.y + w * ux}, {s.to.x + w * uy, s.to.y - w * ux}};
            raster.AddPolygon(head);
        }
        ASSERT_TRUE(raster.Fill(target, clip, offset, {200, 90, 20}, alpha, blend));
        raster.Clear();
    }
};

TEST_F(StraightStrokeTest, InkTheSamePixelsAsTheReferenceAndPutBackToTheByte) {
    const Straight strokes[] = {
        {{20.5f, 600.5f}, {310.25f, 12.75f}, 3.0f, true},  // the bench's diagonal, shallow
        {{100.5f, 5.5f}, {140.5f, 607.5f}, 3.0f, false},   // steep, down
        {{300.3f, 590.1f}, {10.7f, 580.9f}, 1.0f, false},  // nearly level, a hair wide
        {{10.0f, 300.0f}, {320.0f, 300.0f}, 4.0f, false},  // level on a pixel's edge
        {{165.5f, 10.5f}, {165.5f, 600.5f}, 5.0f, true},   // upright
        {{40.2f, 40.9f}, {41.1f, 41.3f}, 7.0f, false},     // shorter than it is wide
        {{200.5f, 200.5f}, {200.5f, 200.5f}, 6.0f, false}, // a dot
        {{-30.0f, 100.0f}, {360.0f, 650.0f}, 2.5f, true},  // in from off the left, out at the bottom
        {{330.9f, -8.2f}, {-3.4f, 333.3f}, 12.0f, false},  // across the top-right corner, wide
        {{5.25f, 1.75f}, {325.75f, 611.25f}, 2.0f, true},  // corner to corner, quarter pixels
        {{60.5f, 255.5f}, {290.5f, 257.5f}, 3.0f, true},   // along a strip's edge
        {{150.f, 500.f}, {151.f, 20.f}, 9.0f, true},       // almost upright, wide, head at the top
    };
    const PixelRect clips[] = {{0, 0, kWidth, kHeight}, {37, 250, 300, 520}, {0, 0, 100, 100}};
    const PointF offsets[] = {{0.0f, 0.0f}, {-13.0f, 7.0f}};
    struct Ink {
        std::uint8_t alpha;
        InkBlend blend;
    };
    const Ink inks[] = {{255, InkBlend::Over}, {160, InkBlend::Over}, {110, InkBlend::Multiply}};
    for (const int pixelBytes : {3, 4}) {
        const Picture shaded = Shaded(pixelBytes);
        for (const Straight& s : strokes)
            for (const PixelRect& clip : clips)
                for (const PointF offset : offsets)
                    for (const Ink& ink : inks) {
                        SCOPED_TRACE(::testing::Message()
                                     << "stroke (" << s.from.x << "," << s.from.y << ")-(" << s.to.x << ","
                                     << s.to.y << ") " << s.width << (s.head ? " headed" : "") << ", clip "
                                     << clip.left << "," << clip.top << "," << clip.right << ","
                                     << clip.bottom << ", offset " << offset.x << "," << offset.y
                                     << ", alpha " << int{ink.alpha} << ", " << pixelBytes
                                     << " bytes a pixel");
                        Picture expected = shaded, drawn = shaded;
                        reference::OutlineRaster before;
                        Draw(before, s, expected.Target(pixelBytes, nullptr), clip, offset, ink.alpha,
                             ink.blend);
                        PixelJournal journal;
                        OutlineRaster now;
                        Draw(now, s, drawn.Target(pixelBytes, &journal), clip, offset, ink.alpha, ink.blend);
                        if (&clip == &clips[0]) {
                            ASSERT_TRUE(expected.bits != shaded.bits) << "the case draws nothing";
                        }
                        for (std::size_t i = 0; i < drawn.bits.size(); ++i) {
                            const std::size_t pixel = i / static_cast<std::size_t>(pixelBytes);
                            ASSERT_EQ(drawn.bits[i], expected.bits[i])
                                << "pixel " << pixel % kWidth << "," << kHeight - 1 - pixel / kWidth;
                        }
                        journal.PutBack();
                        ASSERT_TRUE(drawn.bits == shaded.bits) << "not put back";
                    }
    }
}

} // namespace
} // namespace tarnwick
