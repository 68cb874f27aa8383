// DibSection against real GDI: the handles it holds, the order it lets them go, and the pixels a
// BitBlt puts into it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/dib_section.h"
#include "platform/bitmap_header.h"
#include "platform/handles.h"

namespace tarnwick {
namespace {

// The tests fill or empty a DibSection and compare what it reports with what GDI says about the
// same handles. For pixels, Pattern is drawn into a source bitmap, copied through CopyFromBitmap
// or CopyFromDc, flushed with GdiFlush and read back through PixelOf, which undoes the bottom-up
// row order. For handles, a test notes g_liveHandles.gdi first, expects it two higher while a
// section is held (one DC, one bitmap) and back at the start once it is released. The counter is
// global, so it is compared with that noted value and not with zero.
COLORREF PixelOf(const DibSection& dib, int x, int y) {
    // Picture row y is (Height - 1 - y) rows into the bottom-up memory.
    const std::uint8_t* p =
        dib.Bits() + static_cast<std::ptrdiff_t>(dib.Height() - 1 - y) * dib.BytesPerScanLine() + 3 * x;
    // A 24-bit pixel lies in memory as blue, green, red, so the indices run backwards.
    return RGB(p[2], p[1], p[0]);
}

// Red depends on x alone and green on y alone, so a shifted, mirrored or channel-swapped copy
// shows up. Pattern(1, 2) is RGB(50, 80, 33). Red fits a byte up to x = 6 (250) and green up to y
// = 7 (230), enough for the 7 x 6 bitmap, the largest drawn here.
COLORREF Pattern(int x, int y) {
    return RGB(10 + 40 * x, 20 + 30 * y, (x * 7 + y * 13) % 256);
}

// A top-down 32-bit DIB section drawn with Pattern, selected into no DC.
HBITMAP MakePatternBitmap(int width, int height) {
    BITMAPINFO bi{};
    // Top-down puts picture row 0 first in memory, and 32-bit rows need no padding, so y * width +
    // x finds a pixel directly.
    bi.bmiHeader = TopDown32BitHeader(width, height);
    void* bits = nullptr;
    // GDI owns the pixel memory and frees it with the bitmap; the caller has to delete the
    // returned handle.
    HBITMAP bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp)
        return nullptr;
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = Pattern(x, y);
            // A COLORREF keeps red in its low byte, a 32-bit DIB pixel keeps blue there.
            // Pattern(1, 2) is 0x00215032 as a COLORREF and is stored as 0x00325021.
            px[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    return bmp;
}

// GetObjectType gives zero for a handle that names no GDI object, and it works for bitmaps and DCs
// alike.
bool IsLiveGdiObject(HGDIOBJ h) {
    return ::GetObjectType(h) != 0;
}

TEST(DibSectionWin, CreateMakesASectionSelectedIntoItsOwnDC) {
    struct Case {
        int width, height;
        std::uint32_t sizeImage;
    };
    // Scan lines are padded to a multiple of 4 bytes. Width 5 needs 15 bytes, padded to 16, times
    // 3 rows is 48; width 1921 needs 5763, padded to 5764, times 2 is 11528.
    const Case cases[] = {{1, 1, 4}, {10, 5, 160}, {5, 3, 48}, {1921, 2, 11528}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        DibSection dib;
        ASSERT_TRUE(dib.Create(c.width, c.height));
        ASSERT_NE(dib.MemDC(), nullptr);
        ASSERT_NE(dib.Section(), nullptr);
        EXPECT_EQ(::GetCurrentObject(dib.MemDC(), OBJ_BITMAP), dib.Section());

        // What GDI itself says about the section it made from our header.
        DIBSECTION ds{};
        // GetObjectW fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it
        // returns the smaller size of a BITMAP.
        ASSERT_EQ(::GetObjectW(dib.Section(), sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmBits, dib.Bits());
        EXPECT_EQ(ds.dsBm.bmWidth, c.width);
        EXPECT_EQ(ds.dsBm.bmHeight, c.height);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, dib.BytesPerScanLine());
        EXPECT_EQ(ds.dsBmih.biBitCount, 24);
        EXPECT_EQ(ds.dsBmih.biHeight, c.height); // positive: bottom-up

        const DibHeader& h = dib.Header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biCompression, static_cast<std::uint32_t>(BI_RGB));
        EXPECT_EQ(h.biSizeImage, c.sizeImage);
    }
}

TEST(DibSectionWin, RefusedCreateHoldsNoHandle) {
    const long before = g_liveHandles.gdi;
    struct Case {
        int width, height;
    };
    // Zero and negative sizes are refused, and so is one too big: 60000 pixels take 180000 bytes a
    // line, and 60000 such lines come to 10.8 billion bytes, more than 32 bits can count.
    const Case cases[] = {{0, 0}, {0, 7}, {7, 0}, {-5, 5}, {5, -5}, {60000, 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        DibSection dib;
        EXPECT_FALSE(dib.Create(c.width, c.height));
        EXPECT_EQ(dib.MemDC(), nullptr);
        EXPECT_EQ(dib.Section(), nullptr);
        EXPECT_EQ(dib.Bits(), nullptr);
        // A refused Create still records the size it was asked for, so Width and Height alone do
        // not tell that a section exists.
        EXPECT_EQ(dib.Width(), c.width);
        EXPECT_EQ(dib.Height(), c.height);
        EXPECT_EQ(g_liveHandles.gdi, before);
    }
}

TEST(DibSectionWin, ClearUpFreesBothHandlesAndMayRunTwice) {
    const long before = g_liveHandles.gdi;
    DibSection dib;
    ASSERT_TRUE(dib.Create(10, 5));
    // Both handles are copied out first, because the getters return null after Clear.
    const HBITMAP section = dib.Section();
    const HDC dc = dib.MemDC();
    EXPECT_EQ(g_liveHandles.gdi, before + 2);

    dib.Clear();
    // GDI does not free a bitmap while it is selected into a DC, so the section can be gone only
    // if the DC has let go of it.
    EXPECT_FALSE(IsLiveGdiObject(section));
    EXPECT_FALSE(IsLiveGdiObject(dc));
    EXPECT_EQ(dib.Section(), nullptr);
    EXPECT_EQ(dib.MemDC(), nullptr);
    EXPECT_EQ(dib.Bits(), nullptr);
    // Clear drops the handles and the memory pointer but keeps the size. The scan line stays 32:
    // 10 pixels are 30 bytes, padded to 32.
    EXPECT_EQ(dib.Width(), 10);
    EXPECT_EQ(dib.Height(), 5);
    EXPECT_EQ(dib.BytesPerScanLine(), 32);
    EXPECT_EQ(g_liveHandles.gdi, before);

    // With nothing left to free, the second call must not lower the live count again.
    dib.Clear();
    EXPECT_EQ(dib.Width(), 10);
    EXPECT_EQ(g_liveHandles.gdi, before);
}

TEST(DibSectionWin, SecondCreateReleasesTheFirstSection) {
    const long before = g_liveHandles.gdi;
    DibSection dib;
    ASSERT_TRUE(dib.Create(4, 4));
    const HBITMAP first = dib.Section();
    const HDC firstDC = dib.MemDC();
    ASSERT_TRUE(dib.Create(6, 2));
    EXPECT_FALSE(IsLiveGdiObject(first));
    EXPECT_FALSE(IsLiveGdiObject(firstDC));
    // Two handles and not four: the first pair was given back, not just overwritten.
    EXPECT_EQ(g_liveHandles.gdi, before + 2);
    EXPECT_EQ(dib.Width(), 6);
}

TEST(DibSectionWin, DestructionAndMovesReleaseExactlyOnce) {
    const long before = g_liveHandles.gdi;
    HBITMAP section = nullptr;
    {
        DibSection a;
        ASSERT_TRUE(a.Create(3, 3));
        section = a.Section();
        DibSection b(std::move(a));
        // The moved-from object is read on purpose: it must hold null, or its destructor would
        // free the section b now owns.
        EXPECT_EQ(a.Section(), nullptr);
        EXPECT_EQ(b.Section(), section);
        DibSection c;
        ASSERT_TRUE(c.Create(2, 2));
        const HBITMAP replaced = c.Section();
        // c already has a section of its own, which the assignment must free before taking over
        // b's.
        c = std::move(b);
        EXPECT_FALSE(IsLiveGdiObject(replaced));
        EXPECT_EQ(c.Section(), section);
        // The DC moves together with its bitmap, so the selection survives both moves.
        EXPECT_EQ(::GetCurrentObject(c.MemDC(), OBJ_BITMAP), section);
        EXPECT_TRUE(IsLiveGdiObject(section));
    }
    // Three objects were destroyed at the end of the block, but only c still held anything.
    EXPECT_FALSE(IsLiveGdiObject(section));
    EXPECT_EQ(g_liveHandles.gdi, before);
}

TEST(DibSectionWin, CreateFromPictureCopiesEveryPixelAndLeavesTheBitmapAlone) {
    struct Case {
        int width, height;
    };
    // The widths leave 1, 3, 1 and 2 padding bytes a line, so a wrong scan line length would shift
    // the later rows.
    const Case cases[] = {{1, 1}, {3, 2}, {5, 4}, {6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        unique_hbitmap picture(MakePatternBitmap(c.width, c.height));
        ASSERT_TRUE(picture);
        DibSection dib;
        dib.CopyFromBitmap(picture.get());
        ASSERT_NE(dib.Bits(), nullptr);
        ASSERT_EQ(dib.Width(), c.width);
        ASSERT_EQ(dib.Height(), c.height);
        ::GdiFlush(); // GDI may batch the BitBlt; read the memory only once it has landed
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(PixelOf(dib, x, y), Pattern(x, y)) << "pixel " << x << ", " << y;

        // Still a bitmap, and selected into no DC: another DC can take it.
        BITMAP bm{};
        EXPECT_EQ(::GetObjectW(picture.get(), sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
        unique_hdc probe(::CreateCompatibleDC(nullptr));
        // A bitmap can be selected into one DC at a time, so SelectObject would return null here
        // if the copy had left it selected.
        const HGDIOBJ prev = ::SelectObject(probe.get(), picture.get());
        EXPECT_NE(prev, nullptr);
        ::SelectObject(probe.get(), prev);
    }
}

TEST(DibSectionWin, CreateFromPictureOfNoBitmapHoldsNothing) {
    // GDI objects whose own records, read as a BITMAP, would look like a plausible size.
    unique_hbrush brush(::CreateSolidBrush(RGB(1, 2, 3)));
    unique_hpen pen(::CreatePen(PS_SOLID, 7, RGB(4, 5, 6)));
    unique_hfont font(
        ::CreateFontW(-24, 12, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
    const HGDIOBJ cases[] = {brush.get(), pen.get(), font.get(), nullptr};
    // Counted after the brush, pen and font exist, so that only handles of the DibSection can
    // change the number.
    const long before = g_liveHandles.gdi;
    for (HGDIOBJ h : cases) {
        SCOPED_TRACE(testing::Message() << "object type " << ::GetObjectType(h));
        DibSection dib;
        // The object starts with a section, which shows that a failed copy also drops the old one.
        ASSERT_TRUE(dib.Create(4, 4));
        dib.CopyFromBitmap(static_cast<HBITMAP>(h));
        EXPECT_EQ(dib.Section(), nullptr);
        EXPECT_EQ(dib.MemDC(), nullptr);
        // The size goes to zero here, unlike after a refused Create.
        EXPECT_EQ(dib.Width(), 0);
        EXPECT_EQ(dib.Height(), 0);
    }
    EXPECT_EQ(g_liveHandles.gdi, before);
}

TEST(DibSectionWin, LoadPictureBltCopiesTheRequestedCorner) {
    constexpr int kW = 5, kH = 4;
    // Two columns and rows more than the section, so the offsets used below stay inside the
    // source: 2 + 5 = 7 columns and 2 + 4 = 6 rows.
    unique_hbitmap picture(MakePatternBitmap(kW + 2, kH + 2));
    unique_hdc source(::CreateCompatibleDC(nullptr));
    // Declared last and so destroyed first, while the DC and the bitmap it refers to still exist.
    SelectObjectGuard selected(source.get(), picture.get());
    // Pattern cannot produce this colour, since its red starts at 10.
    const COLORREF kUntouched = RGB(9, 99, 199);

    struct Case {
        int left, top, width, height; // the source rectangle as passed
        int copiedW, copiedH;         // how much of the section it should fill
    };
    // A width or height of -1 means the full extent of the section, while 0 really means nothing.
    // With {1, 2, 2, -1}, section pixel (0, 0) receives Pattern(1, 2), and columns 2 to 4 keep the
    // background.
    const Case cases[] = {
        {0, 0, -1, -1, kW, kH}, // the whole section
        {0, 0, 0, -1, 0, 0},    // zero width copies nothing
        {0, 0, -1, 0, 0, 0},    {0, 0, 0, 0, 0, 0},
        {1, 2, 2, -1, 2, kH}, // two columns, full height, from an offset
        {2, 1, -1, 1, kW, 1}, // the top row only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << " x " << c.height);
        DibSection dib;
        ASSERT_TRUE(dib.Create(kW, kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ::SetPixel(dib.MemDC(), x, y, kUntouched);
        dib.CopyFromDc(source.get(), c.left, c.top, c.width, c.height);
        ::GdiFlush();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool copied = x < c.copiedW && y < c.copiedH;
                // For {2, 1, -1, 1}, pixel (3, 0) must be Pattern(5, 1), and pixel (3, 1) is below
                // the copied row and stays untouched.
                EXPECT_EQ(PixelOf(dib, x, y), copied ? Pattern(x + c.left, y + c.top) : kUntouched)
                    << "pixel " << x << ", " << y;
            }
    }
}

TEST(DibSectionWin, LoadPictureBltOnAnEmptyObjectChangesNothing) {
    unique_hbitmap picture(MakePatternBitmap(2, 2));
    unique_hdc source(::CreateCompatibleDC(nullptr));
    SelectObjectGuard selected(source.get(), picture.get());
    const long before = g_liveHandles.gdi;
    DibSection dib;
    // Create was never called, so there is no DC to copy into; the call must not make a section by
    // itself.
    dib.CopyFromDc(source.get());
    EXPECT_EQ(dib.Section(), nullptr);
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_EQ(g_liveHandles.gdi, before);
}

} // namespace
} // namespace tarnwick
