#include "capture/overlay_painter.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bitmap_header.h"

namespace tarnwick {
namespace {

// The dashes' tile: two dashes square is a whole period of BandToneAt on both axes.
unique_hbrush MakeDashBrush(int dash) {
    const int tile = 2 * dash;
    std::vector<std::uint32_t> dib(sizeof(BITMAPINFOHEADER) / sizeof(std::uint32_t) +
                                   static_cast<std::size_t>(tile) * tile);
    const BITMAPINFOHEADER header = TopDown32BitHeader(tile, tile);
    std::memcpy(dib.data(), &header, sizeof header);
    std::uint32_t* pixels = dib.data() + sizeof header / sizeof(std::uint32_t);
    for (int y = 0; y < tile; ++y)
        for (int x = 0; x < tile; ++x)
            pixels[y * tile + x] = BandToneAt(x, y, dash) == Tone::Dark ? 0x000000u : 0xFFFFFFu;
    return unique_hbrush(::CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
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

OverlayPainter::OverlayPainter(UINT dpi)
    : pickBrush_(::CreateSolidBrush(kPick)), measure_(::CreateCompatibleDC(nullptr)) {
    SetDpi(dpi);
}

void OverlayPainter::SetDpi(UINT dpi) {
    if (dpi == 0)
        dpi = kBaseDpi;
    if (dpi == dpi_)
        return;
    dpi_ = dpi;
    metrics_ = AidsAtDpi(dpi);
    padX_ = ScaleAidLength(kPadX, dpi);
    padY_ = ScaleAidLength(kPadY, dpi);
    // The old font leaves the measuring DC before it goes.
    measureFont_.reset();
    font_.reset(::CreateFontW(-ScaleAidLength(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
    dashes_ = MakeDashBrush(metrics_.dash);
    lineHeight_ = 0;
    if (measure_ && font_) {
        measureFont_.emplace(measure_.get(), font_.get());
        TEXTMETRICW tm{};
        if (::GetTextMetricsW(measure_.get(), &tm))
            lineHeight_ = tm.tmHeight;
    }
    if (lineHeight_ <= 0)
        lineHeight_ = ScaleAidLength(14, dpi);
}

PixelPoint OverlayPainter::LabelSize(const std::wstring& text) const {
    SIZE size{};
    if (!measure_ ||
        !::GetTextExtentPoint32W(measure_.get(), text.c_str(), static_cast<int>(text.size()), &size))
        size = {static_cast<LONG>(text.size()) * ScaleAidLength(7, dpi_), lineHeight_};
    return {size.cx + 2 * padX_, lineHeight_ + 2 * padY_};
}

void OverlayPainter::Paint(HDC target, HDC snapshot, const OverlayScene& scene) const {
    // Every setting below goes back with the DC's state, so the overlay's own drawing is unaffected.
    const int saved = ::SaveDC(target);
    PaintPick(target, scene.pick);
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

void OverlayPainter::PaintPick(HDC target, const PixelRect& pick) const {
    if (pick.IsEmpty() || !pickBrush_)
        return;
    for (const PixelRect& e : OutlineEdges(pick, metrics_.pickLine)) {
        const RECT rect{e.left, e.top, e.right, e.bottom};
        if (!e.IsEmpty())
            ::FillRect(target, &rect, pickBrush_.get());
    }
}

void OverlayPainter::PaintText(HDC target, const PixelRect& box, const std::wstring& text,
                               bool centred) const {
    if (font_)
        ::SelectObject(target, font_.get());
    ::SetTextColor(target, kLight);
    ::SetBkColor(target, kDark);
    ::SetTextAlign(target, centred ? TA_CENTER | TA_TOP : TA_LEFT | TA_TOP);
    const RECT rect{box.left, box.top, box.right, box.bottom};
    const int x = centred ? (box.left + box.right) / 2 : box.left + padX_;
    // One call fills the box and draws the text on it.
    ::ExtTextOutW(target, x, box.top + padY_, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(),
                  static_cast<UINT>(text.size()), nullptr);
}

void OverlayPainter::PaintMagnifier(HDC target, HDC snapshot, const Magnifier& m) const {
    // Lines as thick as the border: one pixel at 100 %, two at 200 %.
    const int line = metrics_.border;
    for (int i = 0; i < line; ++i)
        Frame(target, Inflated(m.box, -i), WHITE_BRUSH);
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
    const int midX = c.left + (c.Width() - line + 1) / 2;
    const int midY = c.top + (c.Height() - line + 1) / 2;
    const int clear = 2 * line;
    if (dashes_) {
        ::SetBrushOrgEx(target, 0, 0, nullptr);
        ::SelectObject(target, dashes_.get());
        ::PatBlt(target, midX, m.view.top, line, c.top - clear - m.view.top, PATCOPY);
        ::PatBlt(target, midX, c.bottom + clear, line, m.view.bottom - c.bottom - clear, PATCOPY);
        ::PatBlt(target, m.view.left, midY, c.left - clear - m.view.left, line, PATCOPY);
        ::PatBlt(target, c.right + clear, midY, m.view.right - c.right - clear, line, PATCOPY);
    }
    for (int i = 1; i <= line; ++i)
        Frame(target, Inflated(c, i), BLACK_BRUSH);
    for (int i = line + 1; i <= clear; ++i)
        Frame(target, Inflated(c, i), WHITE_BRUSH);
}

} // namespace tarnwick
