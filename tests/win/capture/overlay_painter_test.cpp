// The aids drawn onto a memory DC over a known picture, as the overlay draws them onto its window:
// both tones of the band over dark and light areas, the label, the magnifier's enlarged pixels and
// its crosshair, and the snapshot they are read from left as it was.
#include <gtest/gtest.h>

#include "capture/desktop_snapshot.h"
#include "capture/overlay_painter.h"
#include "platform/bitmap_header.h"
#include "win/support/capture_test_support.h"

#include <cstring>
#include <cwchar>
#include <vector>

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

// The aids as GDI draws them on the window, call by call: the oracle for the painter, which
// composes them in tiles of its own and must put exactly these pixels on the screen.
class GdiAids {
  public:
    explicit GdiAids(const OverlayPainter& painter) : painter_(painter) {
        const int tile = 2 * painter.Metrics().dash;
        std::vector<std::uint32_t> dib(sizeof(BITMAPINFOHEADER) / 4 + static_cast<std::size_t>(tile) * tile);
        const BITMAPINFOHEADER header = TopDown32BitHeader(tile, tile);
        std::memcpy(dib.data(), &header, sizeof header);
        for (int y = 0; y < tile; ++y)
            for (int x = 0; x < tile; ++x)
                dib[sizeof header / 4 + y * tile + x] =
                    BandToneAt(x, y, painter.Metrics().dash) == Tone::Dark ? kBlack : kWhite;
        dashes_.reset(::CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
    }

    void Paint(HDC dc, HDC snapshot, const OverlayScene& scene) const {
        const int saved = ::SaveDC(dc);
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::SelectObject(dc, dashes_.get());
        for (const PixelRect& e : OutlineEdges(scene.outline))
            ::PatBlt(dc, e.left, e.top, e.Width(), e.Height(), PATCOPY);
        if (!scene.label.IsEmpty())
            Text(dc, scene.label, scene.labelText, false);
        if (scene.magnifier) {
            Magnify(dc, snapshot, *scene.magnifier);
            Text(dc, scene.magnifier->info, scene.position, true);
        }
        ::RestoreDC(dc, saved);
    }

  private:
    static void Frame(HDC dc, const PixelRect& r, int by, int stock) {
        const RECT rect{r.left - by, r.top - by, r.right + by, r.bottom + by};
        ::FrameRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(stock)));
    }
    void Text(HDC dc, const PixelRect& box, const std::wstring& text, bool centred) const {
        ::SelectObject(dc, painter_.Font());
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::SetBkColor(dc, RGB(0, 0, 0));
        ::SetTextAlign(dc, centred ? TA_CENTER | TA_TOP : TA_LEFT | TA_TOP);
        const RECT rect{box.left, box.top, box.right, box.bottom};
        const int padX = ScaleAidLength(OverlayPainter::kPadX, painter_.Dpi());
        const int padY = ScaleAidLength(OverlayPainter::kPadY, painter_.Dpi());
        ::ExtTextOutW(dc, centred ? (box.left + box.right) / 2 : box.left + padX, box.top + padY,
                      ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    }
    void Magnify(HDC dc, HDC snapshot, const Magnifier& m) const {
        const int line = painter_.Metrics().border;
        for (int i = 0; i < line; ++i)
            Frame(dc, m.box, -i, WHITE_BRUSH);
        if (m.sourceView != m.view) {
            const RECT view{m.view.left, m.view.top, m.view.right, m.view.bottom};
            ::FillRect(dc, &view, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
        if (!m.source.IsEmpty()) {
            ::SetStretchBltMode(dc, COLORONCOLOR);
            ::StretchBlt(dc, m.sourceView.left, m.sourceView.top, m.sourceView.Width(), m.sourceView.Height(),
                         snapshot, m.source.left, m.source.top, m.source.Width(), m.source.Height(), SRCCOPY);
        }
        const PixelRect& c = m.crosshair;
        const int midX = c.left + (c.Width() - line + 1) / 2;
        const int midY = c.top + (c.Height() - line + 1) / 2;
        const int clear = 2 * line;
        ::PatBlt(dc, midX, m.view.top, line, c.top - clear - m.view.top, PATCOPY);
        ::PatBlt(dc, midX, c.bottom + clear, line, m.view.bottom - c.bottom - clear, PATCOPY);
        ::PatBlt(dc, m.view.left, midY, c.left - clear - m.view.left, line, PATCOPY);
        ::PatBlt(dc, c.right + clear, midY, m.view.right - c.right - clear, line, PATCOPY);
        for (int i = 1; i <= line; ++i)
            Frame(dc, c, i, BLACK_BRUSH);
        for (int i = line + 1; i <= clear; ++i)
            Frame(dc, c, i, WHITE_BRUSH);
    }

    const OverlayPainter& painter_;
    unique_hbrush dashes_;
};

// One painter through a run of scenes, as a drag repaints them, each against GDI's own drawing of
// it over the same picture: every pixel of the canvas the same, so nothing a tile kept from the
// scene before (a label's old text, a magnifier's old place) shows through.
TEST_P(Painter, EveryPixelOfARunOfScenesIsWhatGdiDrawsOnTheWindow) {
    const PixelRect screen{0, 0, kW, kH};
    struct Step {
        PixelPoint pointer;
        PixelRect outline;
        const wchar_t* text;
        bool magnified = true;
        const wchar_t* colour = L"#1E90FF";
        // Lines with a character the cells lack are GDI's.
        bool fromCells = true;
    };
    const Step steps[] = {
        {{60, 20}, {100, 60, 300, 240}, L"200 \u00D7 180"},
        // The same label's box with another text of the same width, clear of any magnifier.
        {{61, 21}, {100, 60, 300, 240}, L"200 \u00D7 181", false},
        // The pointer on the corner: part of the view shows no screen.
        {{0, 0}, {0, 0, 1, 1}, L"1 \u00D7 1"},
        // On the far corner: the magnifier flipped both ways; an outline on odd phases.
        {{kW - 1, kH - 1}, {7, 13, kW - 3, kH - 5}, L"390 \u00D7 282"},
        {{203, 151}, {33, 29, 34, 200}, L"1 \u00D7 171"},
        {{kW / 2, 5}, {}, L""},
        {{150, 100}, {100, 60, 300, 240}, L"200 x 180", true, L"#1e90ff", false},
    };
    Canvas gdi;
    // Every line of text on the cells' path: a run where GDI drew them would prove nothing of it.
    const unsigned fromCellsBefore = painter_.TextsFromCells();
    unsigned texts = 0;
    for (const Step& step : steps) {
        texts += step.fromCells && !step.outline.IsEmpty();
        texts += step.fromCells && step.magnified;
        OverlayScene scene;
        scene.outline = step.outline;
        scene.labelText = step.text;
        if (!step.outline.IsEmpty()) {
            const PixelPoint size = painter_.LabelSize(scene.labelText);
            scene.label = PlaceSizeLabel(step.outline, size.x, size.y, screen, painter_.Metrics().labelGap);
        }
        if (step.magnified)
            scene.magnifier =
                PlaceMagnifier(step.pointer, painter_.InfoHeight(), screen, screen, painter_.Metrics());
        scene.position = PositionAndColourText(step.pointer.x, step.pointer.y, step.colour);
        ::BitBlt(canvas_.dc(), 0, 0, kW, kH, snapshot_.DC(), 0, 0, SRCCOPY);
        ::BitBlt(gdi.dc(), 0, 0, kW, kH, snapshot_.DC(), 0, 0, SRCCOPY);
        Paint(scene);
        GdiAids(painter_).Paint(gdi.dc(), snapshot_.DC(), scene);
        int differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (canvas_.at(x, y) != gdi.at(x, y) && differ++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << canvas_.at(x, y)
                                  << " where GDI draws " << gdi.at(x, y) << std::dec << ", pointer at "
                                  << step.pointer.x << "," << step.pointer.y;
        EXPECT_EQ(differ, 0) << "pointer at " << step.pointer.x << "," << step.pointer.y;
    }
    EXPECT_EQ(painter_.TextsFromCells() - fromCellsBefore, texts);
    ExpectSnapshotUntouched();
}

// The cells are made for the font of the DPI set: after a DPI change, and after a capture's end,
// the lines are the new font's, pixel for pixel, and still drawn from cells.
TEST(PainterCells, ADpiChangeAndAReleaseMakeTheCellsAnew) {
    Canvas ours, gdi;
    DesktopSnapshot snapshot;
    ASSERT_TRUE(snapshot.Adopt(MakeBitmap(kW, kH, Picture)));
    const PixelRect screen{0, 0, kW, kH};
    OverlayPainter painter(96);
    for (const UINT dpi : {96u, 192u, 144u, 144u}) {
        if (dpi == painter.Dpi())
            painter.ReleaseTiles();
        painter.SetDpi(dpi);
        OverlayScene scene;
        scene.outline = {40, 60, 300, 240};
        scene.labelText = SizeLabelText(260, 180);
        const PixelPoint size = painter.LabelSize(scene.labelText);
        scene.label = PlaceSizeLabel(scene.outline, size.x, size.y, screen, painter.Metrics().labelGap);
        scene.magnifier = PlaceMagnifier({300, 240}, painter.InfoHeight(), screen, screen, painter.Metrics());
        scene.position = PositionAndColourText(300, 240, L"#0B0C0D");
        ::BitBlt(ours.dc(), 0, 0, kW, kH, snapshot.DC(), 0, 0, SRCCOPY);
        ::BitBlt(gdi.dc(), 0, 0, kW, kH, snapshot.DC(), 0, 0, SRCCOPY);
        const unsigned before = painter.TextsFromCells();
        painter.Paint(ours.dc(), snapshot.DC(), scene);
        GdiAids(painter).Paint(gdi.dc(), snapshot.DC(), scene);
        EXPECT_EQ(painter.TextsFromCells() - before, 2u) << "at " << dpi << " DPI";
        int differ = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                differ += ours.at(x, y) != gdi.at(x, y);
        EXPECT_EQ(differ, 0) << "at " << dpi << " DPI";
    }
}

// A paint draws only the aids that reach into its rectangle: the rest of the window already shows
// them, and each one drawn is a trip through the window system's drawing engine.
TEST_P(Painter, AidsOutsideThePaintsRectangleAreNotDrawn) {
    const PixelRect screen{0, 0, kW, kH};
    OverlayScene scene;
    scene.outline = {2, 60, 40, 100};
    scene.labelText = SizeLabelText(38, 40);
    const PixelPoint size = painter_.LabelSize(scene.labelText);
    scene.label = PlaceSizeLabel(scene.outline, size.x, size.y, screen, painter_.Metrics().labelGap);
    scene.magnifier =
        PlaceMagnifier({kW - 1, kH - 1}, painter_.InfoHeight(), screen, screen, painter_.Metrics());
    scene.position = PositionText(kW - 1, kH - 1);
    const Magnifier& m = *scene.magnifier;
    ASSERT_TRUE(m.box.left >= scene.outline.right && m.box.left >= scene.label.right)
        << "the case's magnifier must lie clear of the band and its label";
    // Only the magnifier's square: neither the band nor its label is drawn.
    painter_.Paint(canvas_.dc(), snapshot_.DC(), scene, m.box);
    EXPECT_EQ(canvas_.at(scene.outline.left, scene.outline.top),
              Picture(scene.outline.left, scene.outline.top));
    EXPECT_EQ(canvas_.at(scene.label.left + 1, scene.label.top + 1),
              Picture(scene.label.left + 1, scene.label.top + 1));
    EXPECT_EQ(canvas_.at(m.box.left, m.box.top), kWhite) << "the magnifier's border";
    // Only the band's top edge.
    ::BitBlt(canvas_.dc(), 0, 0, kW, kH, snapshot_.DC(), 0, 0, SRCCOPY);
    painter_.Paint(canvas_.dc(), snapshot_.DC(), scene, {20, 60, 30, 61});
    EXPECT_EQ(canvas_.at(m.box.left, m.box.top), Picture(m.box.left, m.box.top));
    EXPECT_EQ(canvas_.at(scene.outline.left, scene.outline.bottom - 1),
              Picture(scene.outline.left, scene.outline.bottom - 1))
        << "the bottom edge lies outside";
    for (int x = 20; x < 30; ++x)
        EXPECT_EQ(canvas_.at(x, 60),
                  BandToneAt(x, 60, painter_.Metrics().dash) == Tone::Dark ? kBlack : kWhite);
}

INSTANTIATE_TEST_SUITE_P(Dpi, Painter, ::testing::Values(96u, 144u, 192u),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             return std::to_string(info.param);
                         });

// The label's width is summed from the font's advances rather than measured by GDI at every move:
// the sum must be GDI's own measure of the line.
TEST(PainterLabel, TheLabelsWidthIsGdisMeasureOfItsText) {
    const wchar_t* texts[] = {L"1 \u00D7 1",         L"320 \u00D7 240", L"3839 \u00D7 2159",
                              L"32767 \u00D7 32767", L"0, 0",           L"-1920, -1080  #1E90FF",
                              L"1023, 767  #ABCDEF", L"\u00D7\u00D7"};
    for (const UINT dpi : {96u, 120u, 144u, 192u}) {
        OverlayPainter painter(dpi);
        unique_hdc dc(::CreateCompatibleDC(nullptr));
        SelectObjectGuard font(dc.get(), painter.Font());
        const int padX = ScaleAidLength(OverlayPainter::kPadX, dpi);
        for (const wchar_t* text : texts) {
            SIZE size{};
            ASSERT_TRUE(::GetTextExtentPoint32W(dc.get(), text, static_cast<int>(std::wcslen(text)), &size));
            EXPECT_EQ(painter.LabelSize(text).x, size.cx + 2 * padX) << "at " << dpi << " DPI";
        }
    }
}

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
