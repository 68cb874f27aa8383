// The aids drawn onto a memory DC over a known picture, as the overlay draws them onto its window:
// both tones of the band over dark and light areas, the label, the magnifier's enlarged pixels and
// its crosshair, and the snapshot they are read from left as it was.
#include <gtest/gtest.h>

#include "capture/desktop_snapshot.h"
#include "capture/overlay_painter.h"
#include "platform/bitmap_header.h"
#include "win/support/capture_test_support.h"

namespace tarnwick {
namespace {

using namespace capture_test;

constexpr int kW = 400;
constexpr int kH = 300;
// Left half dark, right half light; every pixel still differs from its neighbours.
std::uint32_t Picture(int x, int y) {
    const std::uint32_t p = PatternAt(x, y);
    return x < kW / 2 ? (p & 0x3F3F3F) : (p | 0xC0C0C0);
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A 32-bit top-down section in a DC of its own, read in place: the overlay's window stand-in.
class Canvas {
  public:
    Canvas() : dc_(::CreateCompatibleDC(nullptr)) {
        BITMAPINFO bi{};
        bi.bmiHeader = TopDown32BitHeader(kW, kH);
        void* bits = nullptr;
        bitmap_.reset(::CreateDIBSection(dc_.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<std::uint32_t*>(bits);
        select_.emplace(dc_.get(), bitmap_.get());
    }
    HDC dc() const { return dc_.get(); }
    std::uint32_t at(int x, int y) const {
        ::GdiFlush();
        return bits_[y * kW + x] & 0xFFFFFF;
    }

  private:
    unique_hdc dc_;
    unique_hbitmap bitmap_;
    std::uint32_t* bits_ = nullptr;
    std::optional<SelectObjectGuard> select_;
};

// At 100 %, 150 % and 200 %: every length of the aids follows the monitor's DPI.
class Painter : public ::testing::TestWithParam<UINT> {
  protected:
    void SetUp() override {
        painter_.SetDpi(GetParam());
        ASSERT_EQ(painter_.Dpi(), GetParam());
        ASSERT_TRUE(snapshot_.Adopt(MakeBitmap(kW, kH, Picture)));
        before_ = ReadBitmap(SnapshotBitmap());
        ASSERT_EQ(before_.width, kW);
        // As the overlay's paint does: the snapshot first, then the aids over it.
        ::BitBlt(canvas_.dc(), 0, 0, kW, kH, snapshot_.DC(), 0, 0, SRCCOPY);
    }
    HBITMAP SnapshotBitmap() const {
        return static_cast<HBITMAP>(::GetCurrentObject(snapshot_.DC(), OBJ_BITMAP));
    }
    void Paint(const OverlayScene& scene) { painter_.Paint(canvas_.dc(), snapshot_.DC(), scene); }
    void ExpectSnapshotUntouched() {
        const Pixels after = ReadBitmap(SnapshotBitmap());
        ASSERT_EQ(after.rgb.size(), before_.rgb.size());
        EXPECT_TRUE(after.rgb == before_.rgb) << "the aids reached the snapshot";
    }

    DesktopSnapshot snapshot_;
    Pixels before_;
    Canvas canvas_;
    OverlayPainter painter_;
};

TEST_P(Painter, BandShowsBothTonesOverDarkAndLightAndLeavesItsInsideAlone) {
    // Across the dark and the light half.
    const PixelRect outline{100, 60, 300, 240};
    Paint({outline, {}, L"", std::nullopt, L""});

    int dark[2] = {0, 0}, light[2] = {0, 0};
    for (const PixelRect& e : OutlineEdges(outline)) {
        for (int y = e.top; y < e.bottom; ++y) {
            for (int x = e.left; x < e.right; ++x) {
                const std::uint32_t want =
                    BandToneAt(x, y, painter_.Metrics().dash) == Tone::Dark ? kBlack : kWhite;
                ASSERT_EQ(canvas_.at(x, y), want) << "edge pixel " << x << "," << y;
                (want == kBlack ? dark : light)[x < kW / 2 ? 0 : 1]++;
            }
        }
    }
    EXPECT_GT(dark[0], 20);
    EXPECT_GT(light[0], 20) << "light dashes over the dark half";
    EXPECT_GT(dark[1], 20) << "dark dashes over the light half";
    EXPECT_GT(light[1], 20);
    // Inside and outside the one-pixel outline, the picture as it was.
    for (const auto& [x, y] : {std::pair{101, 61}, {298, 238}, {99, 60}, {300, 239}, {150, 150}, {250, 59}})
        EXPECT_EQ(canvas_.at(x, y), Picture(x, y)) << x << "," << y;
    ExpectSnapshotUntouched();
}

TEST_P(Painter, LabelIsLightTextOnDarkInItsBoxAndNothingOutside) {
    const std::wstring text = SizeLabelText(200, 180);
    const PixelPoint size = painter_.LabelSize(text);
    EXPECT_GT(size.x, ScaleAidLength(40, GetParam()));
    EXPECT_GE(size.y, ScaleAidLength(12, GetParam())) << "the font at the monitor's DPI";
    EXPECT_EQ(size.y, painter_.InfoHeight()) << "one line of the same font";
    EXPECT_GT(painter_.LabelSize(SizeLabelText(2000, 1800)).x, size.x) << "the box follows the text";
    // Over the light half, where a dark box and light text both differ from the picture.
    const PixelRect label{210, 100, 210 + size.x, 100 + size.y};
    ASSERT_LT(label.right, kW) << "the case's label must fit the picture";
    Paint({{}, label, text, std::nullopt, L""});
    int black = 0, white = 0, other = 0;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x) {
            const std::uint32_t c = canvas_.at(x, y);
            black += c == kBlack;
            white += c == kWhite;
            other += c != kBlack && c != kWhite;
        }
    EXPECT_GT(black, size.x * size.y / 2) << "a dark box";
    EXPECT_GT(white + other, 30) << "with light text in it";
    for (int x = label.left - 1; x <= label.right; ++x) {
        EXPECT_EQ(canvas_.at(x, label.top - 1), Picture(x, label.top - 1));
        EXPECT_EQ(canvas_.at(x, label.bottom), Picture(x, label.bottom));
    }
    ExpectSnapshotUntouched();
}

TEST_P(Painter, MagnifierEnlargesTheSnapshotAroundThePointerWithACrosshair) {
    const PixelRect screen{0, 0, kW, kH};
    const PixelPoint pointer{60, 20};
    const Magnifier m = PlaceMagnifier(pointer, painter_.InfoHeight(), screen, screen, painter_.Metrics());
    ASSERT_FALSE(m.box.left <= pointer.x && pointer.x < m.box.right && m.box.top <= pointer.y &&
                 pointer.y < m.box.bottom)
        << "the case's magnifier must lie beside its pointer";
    Paint({{}, {}, L"", m, PositionText(pointer.x, pointer.y)});

    const int z = painter_.Metrics().zoom;
    const int line = painter_.Metrics().border;
    constexpr int centre = aids::kMagnifierSource / 2;
    // Every enlarged pixel off the crosshair's row, column and rings is a whole square of the
    // snapshot's pixel at its place.
    for (int j = 0; j < aids::kMagnifierSource; ++j) {
        for (int i = 0; i < aids::kMagnifierSource; ++i) {
            if (std::abs(i - centre) <= 1 || std::abs(j - centre) <= 1)
                continue;
            const std::uint32_t want = Picture(m.source.left + i, m.source.top + j);
            for (int dy = 0; dy < z; ++dy)
                for (int dx = 0; dx < z; ++dx)
                    ASSERT_EQ(canvas_.at(m.view.left + i * z + dx, m.view.top + j * z + dy), want)
                        << "cell " << i << "," << j;
        }
    }
    // The pointer's pixel inside its rings, whole; a dark ring and a light ring round it.
    const PixelRect& c = m.crosshair;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            ASSERT_EQ(canvas_.at(x, y), Picture(pointer.x, pointer.y));
    for (int ring = 1; ring <= line; ++ring) {
        for (int x = c.left - ring; x < c.right + ring; ++x) {
            EXPECT_EQ(canvas_.at(x, c.top - ring), kBlack);
            EXPECT_EQ(canvas_.at(x, c.bottom - 1 + ring), kBlack);
        }
        EXPECT_EQ(canvas_.at(c.left - line - ring, c.top - line - ring), kWhite);
        EXPECT_EQ(canvas_.at(c.right - 1 + line + ring, c.bottom - 1 + line + ring), kWhite);
    }
    // Dashed arms across the view, in both tones, as thick as the rings, in the middle of the
    // pointer's column.
    const int armLeft = c.left + (z - line + 1) / 2;
    for (int x = armLeft; x < armLeft + line; ++x) {
        int black = 0, white = 0;
        for (int y = m.view.top; y < c.top - 2 * line; ++y) {
            black += canvas_.at(x, y) == kBlack;
            white += canvas_.at(x, y) == kWhite;
        }
        EXPECT_EQ(black + white, c.top - 2 * line - m.view.top) << "the arm's column " << x;
        EXPECT_GT(black, 0);
        EXPECT_GT(white, 0);
    }
    EXPECT_EQ(canvas_.at(armLeft - 1, m.view.top + 1),
              Picture(m.source.left + (armLeft - 1 - m.view.left) / z, m.source.top))
        << "beside the arm, the enlarged pixel";
    // A light border as thick as the rings, and the position strip with text on dark.
    for (int i = 0; i < line; ++i) {
        EXPECT_EQ(canvas_.at(m.box.left + i, m.box.top + i), kWhite);
        EXPECT_EQ(canvas_.at(m.box.right - 1 - i, m.box.bottom - 1 - i), kWhite);
    }
    EXPECT_NE(canvas_.at(m.view.left, m.view.top + m.view.Height() / 3), kWhite) << "and no thicker";
    int lit = 0;
    for (int y = m.info.top; y < m.info.bottom; ++y)
        for (int x = m.info.left; x < m.info.right; ++x)
            lit += canvas_.at(x, y) != kBlack;
    EXPECT_GT(lit, 20) << "the position text";
    EXPECT_EQ(canvas_.at(m.box.right, m.box.top), Picture(m.box.right, m.box.top));
    ExpectSnapshotUntouched();
}

TEST_P(Painter, MagnifierAtTheCornerShowsNothingWhereThereIsNoScreen) {
    const PixelRect screen{0, 0, kW, kH};
    const Magnifier m = PlaceMagnifier({0, 0}, painter_.InfoHeight(), screen, screen, painter_.Metrics());
    Paint({{}, {}, L"", m, PositionText(0, 0)});
    const int z = painter_.Metrics().zoom;
    // Above and left of the screen's corner: dark.
    EXPECT_EQ(canvas_.at(m.view.left + 3, m.view.top + 3), kBlack);
    EXPECT_EQ(canvas_.at(m.view.left + 3 * z + 3, m.view.top + 9 * z + 3), kBlack);
    // The corner's own neighbours, where they are.
    EXPECT_EQ(canvas_.at(m.sourceView.left + 3 * z + 3, m.sourceView.top + 4 * z + 3), Picture(3, 4));
    EXPECT_EQ(canvas_.at(m.crosshair.left + 3, m.crosshair.top + 3), Picture(0, 0));
    ExpectSnapshotUntouched();
}

INSTANTIATE_TEST_SUITE_P(Dpi, Painter, ::testing::Values(96u, 144u, 192u),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             return std::to_string(info.param);
                         });

TEST(PainterDpi, TheLabelFontGrowsWithTheDpiAndComesBackWithIt) {
    OverlayPainter painter;
    EXPECT_EQ(painter.Dpi(), kBaseDpi);
    const PixelPoint normal = painter.LabelSize(SizeLabelText(320, 240));
    painter.SetDpi(192);
    const PixelPoint large = painter.LabelSize(SizeLabelText(320, 240));
    EXPECT_GE(large.y, 2 * normal.y - 2);
    EXPECT_GE(large.x, 2 * normal.x - 8);
    painter.SetDpi(96);
    EXPECT_EQ(painter.LabelSize(SizeLabelText(320, 240)), normal) << "the same font again at 100 %";
}

} // namespace
} // namespace tarnwick
