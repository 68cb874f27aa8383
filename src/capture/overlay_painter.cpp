#include "capture/overlay_painter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bitmap_header.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t kDarkPixel = 0x000000;
constexpr std::uint32_t kLightPixel = 0xFFFFFF;

std::uint32_t DashPixel(int x, int y, int dash) {
    return BandToneAt(x, y, dash) == Tone::Dark ? kDarkPixel : kLightPixel;
}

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
            pixels[y * tile + x] = DashPixel(x, y, dash);
    return unique_hbrush(::CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
}

PixelRect Inflated(const PixelRect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

PixelRect Offset(const PixelRect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Whether a, when it holds any pixel, reaches into b.
bool Meets(const PixelRect& a, const PixelRect& b) {
    return !a.IsEmpty() && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The pixels of a tile, addressed in its own coordinates; every write is kept inside it.
class TilePixels {
  public:
    TilePixels(const AidTile& tile, int width, int height) : tile_(tile), width_(width), height_(height) {}

    void Fill(const PixelRect& r, std::uint32_t colour) const {
        const PixelRect c = Clipped(r);
        for (int y = c.top; y < c.bottom; ++y)
            std::fill(tile_.Row(y) + c.left, tile_.Row(y) + c.right, colour);
    }
    // As FrameRect draws: the rectangle's outermost pixels, one wide.
    void Frame(const PixelRect& r, std::uint32_t colour) const {
        if (r.IsEmpty())
            return;
        Fill({r.left, r.top, r.right, r.top + 1}, colour);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, colour);
        Fill({r.left, r.top, r.left + 1, r.bottom}, colour);
        Fill({r.right - 1, r.top, r.right, r.bottom}, colour);
    }
    // The band's dashes over r, in the tones they have at (x + dx, y + dy) of the window.
    void Dashes(const PixelRect& r, int dx, int dy, int dash) const {
        const PixelRect c = Clipped(r);
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                tile_.Row(y)[x] = DashPixel(x + dx, y + dy, dash);
    }

  private:
    PixelRect Clipped(const PixelRect& r) const {
        return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width_),
                std::min(r.bottom, height_)};
    }
    const AidTile& tile_;
    int width_;
    int height_;
};

PixelRows RowsOf(const AidTile& tile) {
    return {tile.Row(0), tile.Width()};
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
    // The magnifier's tile and the measuring DC let go of the old font before it goes; the tile is
    // also the old DPI's size.
    ReleaseTiles();
    measureFont_.reset();
    font_.reset(::CreateFontW(-ScaleAidLength(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
    dashes_ = MakeDashBrush(metrics_.dash);
    lineHeight_ = 0;
    widthsKnown_ = false;
    if (measure_ && font_) {
        measureFont_.emplace(measure_.get(), font_.get());
        TEXTMETRICW tm{};
        if (::GetTextMetricsW(measure_.get(), &tm))
            lineHeight_ = tm.tmHeight;
        INT times = 0;
        widthsKnown_ = ::GetCharWidth32W(measure_.get(), kFirstMeasured, kLastMeasured, widths_.data()) &&
                       ::GetCharWidth32W(measure_.get(), L'\u00D7', L'\u00D7', &times);
        timesWidth_ = times;
    }
    if (lineHeight_ <= 0)
        lineHeight_ = ScaleAidLength(14, dpi);
}

void OverlayPainter::ReleaseTiles() {
    magnifierTile_.Release();
    labelTile_.Release();
    cells_.Release();
    cellsState_ = CellsState::Untried;
}

const GlyphCells* OverlayPainter::Cells() {
    if (cellsState_ == CellsState::Untried) {
        cellsState_ =
            font_ && cells_.Make(font_.get(), kLight, kDark) ? CellsState::Made : CellsState::Refused;
        if (cellsState_ == CellsState::Refused)
            trace::Event("overlay text: glyph cells refused, GDI draws the text");
    }
    return cellsState_ == CellsState::Made ? &cells_ : nullptr;
}

PixelPoint OverlayPainter::LabelSize(const std::wstring& text) const {
    // Without kerning GDI's extent of a line is the sum of its characters' advances.
    LONG width = 0;
    bool summed = widthsKnown_;
    for (std::size_t i = 0; summed && i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= kFirstMeasured && c <= kLastMeasured)
            width += widths_[c - kFirstMeasured];
        else if (c == L'\u00D7')
            width += timesWidth_;
        else
            summed = false;
    }
    SIZE size{width, lineHeight_};
    if (!summed && (!measure_ || !::GetTextExtentPoint32W(measure_.get(), text.c_str(),
                                                          static_cast<int>(text.size()), &size)))
        size = {static_cast<LONG>(text.size()) * ScaleAidLength(7, dpi_), lineHeight_};
    return {size.cx + 2 * padX_, lineHeight_ + 2 * padY_};
}

void OverlayPainter::Paint(HDC target, HDC snapshot, const OverlayScene& scene, const PixelRect& bounds) {
    // The label's text state and the band's brush origin are all that is set on the target, and
    // both go back as they were.
    if (Meets(scene.pick, bounds))
        PaintPick(target, scene.pick);
    PaintBand(target, scene.outline, bounds);
    if (Meets(scene.label, bounds))
        PaintLabel(target, scene.label, scene.labelText);
    if (scene.magnifier && Meets(scene.magnifier->box, bounds))
        PaintMagnifier(target, snapshot, *scene.magnifier, scene.position);
}

void OverlayPainter::PaintBand(HDC target, const PixelRect& outline, const PixelRect& bounds) const {
    if (outline.IsEmpty() || !dashes_)
        return;
    std::array<RECT, 4> edges{};
    std::size_t count = 0;
    for (const PixelRect& e : OutlineEdges(outline))
        if (Meets(e, bounds))
            edges[count++] = {e.left, e.top, e.right, e.bottom};
    if (count == 0)
        return;
    // The four edges in one fill: one drawing call on the window, measured no dearer than a PatBlt
    // an edge, and no state but the brush origin to set and put back.
    const unique_hrgn region = RegionOfRects({edges.data(), count});
    if (!region)
        return;
    // The dashes are tiled from the window's origin, so an edge that did not move keeps its dashes.
    POINT origin{};
    ::SetBrushOrgEx(target, 0, 0, &origin);
    ::FillRgn(target, region.get(), dashes_.get());
    ::SetBrushOrgEx(target, origin.x, origin.y, nullptr);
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

void OverlayPainter::PaintLabel(HDC target, const PixelRect& box, const std::wstring& text) {
    const int width = box.Width(), height = box.Height();
    if (const GlyphCells* cells = Cells();
        cells &&
        labelTile_.Reserve(width, height, nullptr, AidTile::Align::Left) != AidTile::Reserved::Failed) {
        // The last BitBlt out of the tile is done before its memory is written again.
        ::GdiFlush();
        TilePixels(labelTile_, width, height).Fill({0, 0, width, height}, kDarkPixel);
        if (cells->Draw(RowsOf(labelTile_), padX_, padY_, text, {0, 0, width, height})) {
            ::BitBlt(target, box.left, box.top, width, height, labelTile_.DC(), 0, 0, SRCCOPY);
            ++textsFromCells_;
            return;
        }
    }
    // GDI's own line straight onto the window. The DC's text state goes back as it was.
    const HGDIOBJ font = font_ ? ::SelectObject(target, font_.get()) : nullptr;
    const COLORREF colour = ::SetTextColor(target, kLight);
    const COLORREF background = ::SetBkColor(target, kDark);
    const UINT align = ::SetTextAlign(target, TA_LEFT | TA_TOP);
    const RECT rect{box.left, box.top, box.right, box.bottom};
    // One call fills the box and draws the text on it.
    ::ExtTextOutW(target, box.left + padX_, box.top + padY_, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(),
                  static_cast<UINT>(text.size()), nullptr);
    ::SetTextAlign(target, align);
    ::SetBkColor(target, background);
    ::SetTextColor(target, colour);
    if (font)
        ::SelectObject(target, font);
}

void OverlayPainter::PaintMagnifier(HDC target, HDC snapshot, const Magnifier& m, const std::wstring& text) {
    constexpr int kSource = aids::kMagnifierSource;
    const int width = m.box.Width(), height = m.box.Height();
    // The snapshot's pixels shown come in below the square, one each, and are enlarged from there.
    if (magnifierTile_.Reserve(width, height + kSource, font_.get(), AidTile::Align::Centre) ==
        AidTile::Reserved::Failed) {
        trace::FailureLastError("magnifier", "CreateDIBSection");
        return;
    }
    const AidTile& tile = magnifierTile_;
    const int zoom = metrics_.zoom;
    // The first pixel shown, of the square of kSource pixels each way round the pointer.
    const int firstColumn = (m.sourceView.left - m.view.left) / zoom;
    const int firstRow = (m.sourceView.top - m.view.top) / zoom;
    const bool enlarged = !m.source.IsEmpty() && snapshot;
    if (enlarged)
        ::BitBlt(tile.DC(), firstColumn, height + firstRow, m.source.Width(), m.source.Height(), snapshot,
                 m.source.left, m.source.top, SRCCOPY);
    // That copy, and the last BitBlt out of the tile, are done before the tile's memory is touched.
    ::GdiFlush();

    const int ox = m.box.left, oy = m.box.top;
    const TilePixels pixels(tile, width, height);
    // Lines as thick as the border: one pixel at 100 %, two at 200 %.
    const int line = metrics_.border;
    for (int i = 0; i < line; ++i)
        pixels.Frame({i, i, width - i, height - i}, kLightPixel);
    const PixelRect view = Offset(m.view, -ox, -oy);
    // Off the screen there is nothing to enlarge: that part of the view stays dark.
    if (!enlarged || m.sourceView != m.view)
        pixels.Fill(view, kDarkPixel);
    if (enlarged) {
        // Whole pixels, no blending: each one an exact square of its own colour.
        const PixelRect shown = Offset(m.sourceView, -ox, -oy);
        for (int j = 0; j < m.source.Height(); ++j) {
            const std::uint32_t* from = tile.Row(height + firstRow + j) + firstColumn;
            std::uint32_t* first = tile.Row(shown.top + j * zoom) + shown.left;
            for (int i = 0; i < m.source.Width(); ++i)
                std::fill(first + i * zoom, first + (i + 1) * zoom, from[i] & 0xFFFFFF);
            for (int k = 1; k < zoom; ++k)
                std::memcpy(tile.Row(shown.top + j * zoom + k) + shown.left, first,
                            sizeof(std::uint32_t) * static_cast<std::size_t>(shown.Width()));
        }
    }
    // The crosshair: thin dashed arms from the view's edges towards the pointer's pixel, and a dark
    // and a light ring around that pixel, which itself stays whole. The dashes keep the tones they
    // have at their place on the window, as the band's do.
    const PixelRect c = Offset(m.crosshair, -ox, -oy);
    const int midX = c.left + (c.Width() - line + 1) / 2;
    const int midY = c.top + (c.Height() - line + 1) / 2;
    const int clear = 2 * line;
    const int dash = metrics_.dash;
    pixels.Dashes({midX, view.top, midX + line, c.top - clear}, ox, oy, dash);
    pixels.Dashes({midX, c.bottom + clear, midX + line, view.bottom}, ox, oy, dash);
    pixels.Dashes({view.left, midY, c.left - clear, midY + line}, ox, oy, dash);
    pixels.Dashes({c.right + clear, midY, view.right, midY + line}, ox, oy, dash);
    for (int i = 1; i <= line; ++i)
        pixels.Frame(Inflated(c, i), kDarkPixel);
    for (int i = line + 1; i <= clear; ++i)
        pixels.Frame(Inflated(c, i), kLightPixel);

    // The position strip: the box filled and the text centred on it, from the cells or by GDI.
    const RECT info{m.info.left - ox, m.info.top - oy, m.info.right - ox, m.info.bottom - oy};
    const PixelRect strip{std::max(0, m.info.left - ox), std::max(0, m.info.top - oy),
                          std::min(width, m.info.right - ox), std::min(height, m.info.bottom - oy)};
    const int centre = (m.info.left + m.info.right) / 2 - ox;
    const GlyphCells* cells = Cells();
    if (cells)
        pixels.Fill(strip, kDarkPixel);
    if (cells && cells->Draw(RowsOf(tile), centre, m.info.top + padY_ - oy, text, strip, true))
        ++textsFromCells_;
    else
        ::ExtTextOutW(tile.DC(), centre, m.info.top + padY_ - oy, ETO_OPAQUE | ETO_CLIPPED, &info,
                      text.c_str(), static_cast<UINT>(text.size()), nullptr);
    ::BitBlt(target, ox, oy, width, height, tile.DC(), 0, 0, SRCCOPY);
}

} // namespace tarnwick
