#include "capture/overlay_painter.h"

#include <cstdint>

#include "platform/bitmap_header.h"

namespace tarnwick {
namespace {

// The dashes' tile: eight pixels square is a whole period of BandToneAt on both axes.
constexpr int kTile = 2 * aids::kDash;

unique_hbrush MakeDashBrush() {
    struct {
        BITMAPINFOHEADER header;
        std::uint32_t pixels[kTile * kTile];
    } dib{};
    dib.header = TopDown32BitHeader(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            dib.pixels[y * kTile + x] = BandToneAt(x, y) == Tone::Dark ? 0x000000u : 0xFFFFFFu;
    return unique_hbrush(::CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS));
}

void Fill(HDC dc, const PixelRect& r, int stockBrush) {
    const RECT rect{r.left, r.top, r.right, r.bottom};
    // Stock brushes: shared by the system, never deleted.
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(stockBrush)));
}

void Frame(HDC dc, const PixelRect& r, int stockBrush) {
    const RECT rect{r.left, r.top, r.right, r.bottom};
    ::FrameRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(stockBrush)));
}

PixelRect Inflated(const PixelRect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

} // namespace

OverlayPainter::OverlayPainter()
    : font_(::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma")),
      dashes_(MakeDashBrush()), measure_(::CreateCompatibleDC(nullptr)) {
    if (measure_ && font_) {
        measureFont_.emplace(measure_.get(), font_.get());
        TEXTMETRICW tm{};
        if (::GetTextMetricsW(measure_.get(), &tm))
            lineHeight_ = tm.tmHeight;
    }
    if (lineHeight_ <= 0)
        lineHeight_ = 14;
}

PixelPoint OverlayPainter::LabelSize(const std::wstring& text) const {
    SIZE size{};
    if (!measure_ || !::GetTextExtentPoint32W(measure_.get(), text.c_str(), static_cast<int>(text.size()), &size))
        size = {static_cast<LONG>(text.size()) * 7, lineHeight_};
    return {size.cx + 2 * kPadX, lineHeight_ + 2 * kPadY};
}

void OverlayPainter::Paint(HDC target, HDC snapshot, const OverlayScene& scene) const {
    // Every setting below goes back with the DC's state, so the overlay's own drawing is unaffected.
    const int saved = ::SaveDC(target);
    PaintBand(target, scene.outline);
    if (!scene.label.IsEmpty())
        PaintText(target, scene.label, scene.labelText, false);
    if (scene.magnifier) {
        PaintMagnifier(target, snapshot, *scene.magnifier);
        PaintText(target, scene.magnifier->info, scene.position, true);
    }
    ::RestoreDC(target, saved);
}

void OverlayPainter::PaintBand(HDC target, const PixelRect& outline) const {
    if (outline.IsEmpty() || !dashes_)
        return;
    ::SetBrushOrgEx(target, 0, 0, nullptr);
    ::SelectObject(target, dashes_.get());
    for (const PixelRect& e : OutlineEdges(outline))
        ::PatBlt(target, e.left, e.top, e.Width(), e.Height(), PATCOPY);
}

void OverlayPainter::PaintText(HDC target, const PixelRect& box, const std::wstring& text, bool centred) const {
    if (font_)
        ::SelectObject(target, font_.get());
    ::SetTextColor(target, kLight);
    ::SetBkColor(target, kDark);
    ::SetTextAlign(target, centred ? TA_CENTER | TA_TOP : TA_LEFT | TA_TOP);
    const RECT rect{box.left, box.top, box.right, box.bottom};
    const int x = centred ? (box.left + box.right) / 2 : box.left + kPadX;
    // One call fills the box and draws the text on it.
    ::ExtTextOutW(target, x, box.top + kPadY, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(),
                  static_cast<UINT>(text.size()), nullptr);
}

void OverlayPainter::PaintMagnifier(HDC target, HDC snapshot, const Magnifier& m) const {
    Frame(target, m.box, WHITE_BRUSH);
    // Off the screen there is nothing to enlarge: that part of the view stays dark.
    if (m.sourceView != m.view)
        Fill(target, m.view, BLACK_BRUSH);
    if (!m.source.IsEmpty() && snapshot) {
        // Whole pixels, no blending: each one an exact square of its own colour.
        ::SetStretchBltMode(target, COLORONCOLOR);
        ::StretchBlt(target, m.sourceView.left, m.sourceView.top, m.sourceView.Width(), m.sourceView.Height(),
                     snapshot, m.source.left, m.source.top, m.source.Width(), m.source.Height(), SRCCOPY);
    }
    // The crosshair: thin dashed arms from the view's edges towards the pointer's pixel, and a dark
    // and a light ring around that pixel, which itself stays whole.
    const PixelRect& c = m.crosshair;
    const int midX = c.left + c.Width() / 2;
    const int midY = c.top + c.Height() / 2;
    if (dashes_) {
        ::SetBrushOrgEx(target, 0, 0, nullptr);
        ::SelectObject(target, dashes_.get());
        ::PatBlt(target, midX, m.view.top, 1, c.top - 2 - m.view.top, PATCOPY);
        ::PatBlt(target, midX, c.bottom + 2, 1, m.view.bottom - c.bottom - 2, PATCOPY);
        ::PatBlt(target, m.view.left, midY, c.left - 2 - m.view.left, 1, PATCOPY);
        ::PatBlt(target, c.right + 2, midY, m.view.right - c.right - 2, 1, PATCOPY);
    }
    Frame(target, Inflated(c, 1), BLACK_BRUSH);
    Frame(target, Inflated(c, 2), WHITE_BRUSH);
}

} // namespace tarnwick
