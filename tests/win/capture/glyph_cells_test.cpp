// Lines drawn from glyph cells against ExtTextOutW's own drawing of them, pixel for pixel, over a
// picture that shows any write outside the clip; and the cells refused where they would not match.
#include <gtest/gtest.h>

#include "capture/glyph_cells.h"
#include "capture/overlay_painter.h"
#include "imaging/dib_section.h"

#include <algorithm>
#include <string>

namespace tarnwick {
namespace {

constexpr int kW = 340;
constexpr int kH = 70;
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kBack = RGB(0, 0, 0);

// Every pixel its own, none of them the text's or the background's colours.
std::uint32_t Backdrop(int x, int y) {
    return 0x204060 + static_cast<std::uint32_t>((x * 7 + y * 13) % 97) * 0x010101;
}

class Picture {
  public:
    Picture() {
        EXPECT_TRUE(section_.Create(nullptr, kW, kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                Rows().Row(y)[x] = Backdrop(x, y);
    }
    HDC DC() const { return section_.DC(); }
    PixelRows Rows() const { return {reinterpret_cast<std::uint32_t*>(section_.Bits()), kW}; }
    std::uint32_t At(int x, int y) const {
        ::GdiFlush();
        return Rows().Row(y)[x] & 0xFFFFFF;
    }

  private:
    DibSection32 section_;
};

// The number of pixels that differ, the first few of them reported.
int Differences(const Picture& ours, const Picture& gdi, const std::wstring& what) {
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (ours.At(x, y) != gdi.At(x, y) && differ++ < 4)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << ours.At(x, y)
                              << " where ExtTextOutW draws " << gdi.At(x, y);
    return differ;
}

// As the painter draws a line: the clip filled dark, and the line in it by GDI.
void GdiLine(const Picture& p, HFONT font, int x, int y, const std::wstring& text, const PixelRect& clip,
             bool centred) {
    const SelectObjectGuard selected(p.DC(), font);
    ::SetTextColor(p.DC(), kText);
    ::SetBkColor(p.DC(), kBack);
    ::SetTextAlign(p.DC(), (centred ? TA_CENTER : TA_LEFT) | TA_TOP);
    const RECT rect{clip.left, clip.top, clip.right, clip.bottom};
    ::ExtTextOutW(p.DC(), x, y, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(), static_cast<UINT>(text.size()),
                  nullptr);
}

void Fill(const Picture& p, const PixelRect& r) {
    ::GdiFlush();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            p.Rows().Row(y)[x] = 0;
}

// At the painter's font for 100 %, 150 % and 200 %.
class GlyphCellsAtDpi : public ::testing::TestWithParam<UINT> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(painter_.Font());
        ASSERT_TRUE(cells_.Make(painter_.Font(), kText, kBack))
            << "the label font's glyphs must match ExtTextOutW under this system";
    }
    int Scaled(int length) const { return ScaleAidLength(length, GetParam()); }
    // Whether GDI's own measure keeps every glyph of the text within its advance: a glyph it shows
    // reaching out has no cell (the label font has such a glyph on some systems: DejaVu Sans's "A",
    // which Wine gives for Tahoma where Tahoma is missing).
    bool NoneReachesOut(const std::wstring& text) const {
        const unique_hdc dc(::CreateCompatibleDC(nullptr));
        const SelectObjectGuard selected(dc.get(), painter_.Font());
        ABC abc{};
        return std::all_of(text.begin(), text.end(), [&](wchar_t c) {
            return !::GetCharABCWidthsW(dc.get(), c, c, &abc) || (abc.abcA >= 0 && abc.abcC >= 0);
        });
    }

    OverlayPainter painter_{GetParam()};
    GlyphCells cells_;
};

TEST_P(GlyphCellsAtDpi, LinesAreExtTextOutsPixelsAndClippedAtEachEdge) {
    struct Case {
        const wchar_t* what;
        const wchar_t* text;
        PixelPoint at;
        PixelRect clip;
        bool centred = false;
    };
    const int s = Scaled(1);
    const Case cases[] = {
        {L"digits", L"0123456789", {4, 4}, {0, 0, kW, kH}},
        {L"label", L"1023 \u00D7 767", {10, 10}, {6, 8, 200, 40}},
        {L"the rest of the set", L"# - , BCDEF \u00D7\u00D7 --,,##", {2, 30}, {0, 20, kW, 60}},
        {L"with an A", L"#ABCDEF", {2, 30}, {0, 20, kW, 60}},
        {L"strip, centred", L"-1920, -1080  #1E90FF", {130, 12}, {1, 10, kW - 1, 40}, true},
        {L"cut on the left", L"512, 384  #BCDEF0", {20, 10}, {20 + 5 * s, 5, 250, 40}},
        {L"cut on the right", L"512, 384  #BCDEF0", {20, 10}, {10, 5, 20 + 40 * s, 40}},
        {L"cut at the top", L"3840 \u00D7 2160", {20, 10}, {10, 10 + 6 * s, 250, 60}},
        {L"cut at the bottom", L"3840 \u00D7 2160", {20, 10}, {10, 5, 250, 10 + 7 * s}},
        {L"centred, another width", L"#1E90F", {131, 40}, {0, 30, kW, kH}, true},
        {L"centred, cut both sides",
         L"99, 88  #FEDCB0",
         {130, 20},
         {120 - 20 * s, 0, 131 + 20 * s, kH},
         true},
        {L"clip wholly off the line", L"1 \u00D7 1", {20, 40}, {5, 5, 200, 30}},
        {L"nothing", L"", {20, 10}, {10, 5, 100, 30}},
    };
    for (const Case& c : cases) {
        const Picture ours, gdi;
        Fill(ours, c.clip);
        const bool drawn = cells_.Draw(ours.Rows(), c.at.x, c.at.y, c.text, c.clip, c.centred);
        ASSERT_EQ(drawn, NoneReachesOut(c.text)) << c.what;
        if (!drawn)
            continue;
        GdiLine(gdi, painter_.Font(), c.at.x, c.at.y, c.text, c.clip, c.centred);
        EXPECT_EQ(Differences(ours, gdi, c.what), 0) << c.what;
    }
}

TEST_P(GlyphCellsAtDpi, ALineWithACharacterOutsideTheSetIsRefusedAndNothingDrawn) {
    // Each a line of the set but for one character, first, in the middle or last.
    for (const wchar_t* text : {L"x1023", L"1.5", L"1023 \u00D7 767a", L"\u00D7\u00F7", L"#1e90ff"}) {
        const Picture ours;
        EXPECT_FALSE(cells_.Draw(ours.Rows(), 4, 4, text, {0, 0, kW, kH})) << "\"" << text << "\"";
        int touched = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                touched += ours.At(x, y) != Backdrop(x, y);
        EXPECT_EQ(touched, 0) << "\"" << text << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, GlyphCellsAtDpi, ::testing::Values(96u, 144u, 192u),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             return std::to_string(info.param);
                         });

TEST(GlyphCells, NoCellsBeforeMakeNorAfterRelease) {
    GlyphCells cells;
    const Picture p;
    EXPECT_FALSE(cells.Draw(p.Rows(), 0, 0, L"1", {0, 0, kW, kH}));
    EXPECT_FALSE(cells.Make(nullptr, kText, kBack));
    OverlayPainter painter;
    ASSERT_TRUE(cells.Make(painter.Font(), kText, kBack));
    EXPECT_TRUE(cells.IsMade());
    cells.Release();
    EXPECT_FALSE(cells.IsMade());
    EXPECT_FALSE(cells.Draw(p.Rows(), 0, 0, L"1", {0, 0, kW, kH}));
}

unique_hfont LabelLikeFont(int height, BOOL italic, int escapement) {
    return unique_hfont(::CreateFontW(height, 0, escapement, escapement, FW_NORMAL, italic, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
}

// Turned lines: GDI lays the glyphs out along a slanted or upright baseline, which no row of cells
// can copy; only the pixel check sees it (the characters' widths are as upright glyphs' are).
TEST(GlyphCells, AFontWhoseLinesTheCellsCannotMatchIsRefused) {
    for (const int escapement : {900, 2700, 450}) {
        const unique_hfont font = LabelLikeFont(-12, FALSE, escapement);
        ASSERT_TRUE(font);
        GlyphCells cells;
        EXPECT_FALSE(cells.Make(font.get(), kText, kBack)) << "turned by " << escapement / 10 << " degrees";
        EXPECT_FALSE(cells.IsMade());
        const Picture p;
        EXPECT_FALSE(cells.Draw(p.Rows(), 4, 4, L"12 \u00D7 34", {0, 0, kW, kH}));
    }
}

// The proof's outcome is kept for the cells it was made for, and only for those: another font, or
// the same at another size, is proven anew.
TEST(GlyphCells, EachFontKeepsItsOwnVerdict) {
    const unique_hfont turned = LabelLikeFont(-12, FALSE, 900);
    const OverlayPainter normal(96), large(192);
    GlyphCells cells;
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(cells.Make(turned.get(), kText, kBack)) << "round " << round;
        EXPECT_TRUE(cells.Make(normal.Font(), kText, kBack)) << "round " << round;
        EXPECT_TRUE(cells.Make(large.Font(), kText, kBack)) << "round " << round;
        EXPECT_FALSE(cells.Make(turned.get(), kText, kBack)) << "round " << round;
    }
}

// Italic glyphs lean past their advances: those that GDI's own measure shows reaching out get no
// cell, and the lines of the others are still exactly ExtTextOutW's.
TEST(GlyphCells, ACharacterReachingPastItsAdvanceHasNoCell) {
    const unique_hfont font = LabelLikeFont(-24, TRUE, 0);
    ASSERT_TRUE(font);
    const unique_hdc dc(::CreateCompatibleDC(nullptr));
    const SelectObjectGuard selected(dc.get(), font.get());
    std::wstring reaching, kept;
    for (const wchar_t c : GlyphCells::kCharacters) {
        ABC abc{};
        ASSERT_TRUE(::GetCharABCWidthsW(dc.get(), c, c, &abc));
        (abc.abcA < 0 || abc.abcC < 0 ? reaching : kept) += c;
    }
    ASSERT_FALSE(reaching.empty()) << "the case needs an italic glyph that leans out";
    ASSERT_GT(kept.size(), 4u);
    GlyphCells cells;
    ASSERT_TRUE(cells.Make(font.get(), kText, kBack));
    for (const wchar_t c : reaching) {
        const Picture p;
        EXPECT_FALSE(cells.Draw(p.Rows(), 4, 4, std::wstring(L"1") + c + L"2", {0, 0, kW, kH}))
            << std::wstring(1, c);
    }
    const Picture ours, gdi;
    const PixelRect all{0, 0, kW, kH};
    Fill(ours, all);
    ASSERT_TRUE(cells.Draw(ours.Rows(), 6, 10, kept, all));
    GdiLine(gdi, font.get(), 6, 10, kept, all, false);
    EXPECT_EQ(Differences(ours, gdi, kept), 0);
}

} // namespace
} // namespace tarnwick
