#include "capture/markup_canvas.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/markup_geometry.h"
#include "core/markup_mosaic.h"
#include "imaging/outline_raster.h"
#include "platform/handles.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace tarnwick {

namespace {

// The live view is drawn in tiles no larger than this, so its scratch picture stays small however
// large the band.
constexpr int kTileRows = 64;
// At 4 bytes a pixel, a full tile of 4096 by 64 takes 1 MiB.
constexpr int kTileWidth = 4096;

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
// The redactions over the mark in progress are drawn again over pieces of it this long: pieces that
// hug it (only their overlap is tested, and filled) cost far less than the repaint's broad ones,
// whose fill, and its journal, would be most of a box a line crosses.
constexpr float kRedactionPiece = 16.0f;
// The marker's ink multiplies what lies under it this strongly (of 255): dark stays dark, so text
// under it stays readable, however dark the colour chosen.
constexpr std::uint8_t kMarkerStrength = 170;
// The step number's height, of the circle's diameter.
constexpr int kStepDigitsPercent = 60;
// Kept fonts: a session rarely uses more than a few text sizes.
constexpr std::size_t kMaxFonts = 8;

PixelRect Offset(const PixelRect& r, PixelPoint by) {
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    return ClipToBand(a, b);
}

// The live view's scratch picture: 32 bits a pixel, top-down, as the window's surface and the
// snapshot are, so the copies in and out are copies, not conversions. Its top-left `width` x `height`
// pixels as a raster target.
RasterTarget ScratchTarget(const DibSection32& tile, int width, int height) {
    return {tile.Bits(), std::min(width, tile.Width()), std::min(height, tile.Height()), tile.Stride(), 4};
}

// The target's clip narrowed to a set of rectangles for as long as this lives.
class ClipToRects {
  public:
    ClipToRects(HDC dc, const std::vector<RECT>& rects) : dc_(dc) {
        unique_hrgn rgn = RegionOfRects(rects);
        saved_ = ::SaveDC(dc_);
        if (!rgn)
            return;
        // Within whatever clip the DC has (a paint's update region): ANDed with it, or the
        // rectangles alone for a DC without one.
        unique_hrgn current(::CreateRectRgn(0, 0, 0, 0));
        const bool hasClip = current && ::GetClipRgn(dc_, current.get()) == 1;
        ::ExtSelectClipRgn(dc_, rgn.get(), hasClip ? RGN_AND : RGN_COPY);
    }
    ~ClipToRects() {
        if (saved_)
            ::RestoreDC(dc_, saved_);
    }
    ClipToRects(const ClipToRects&) = delete;
    ClipToRects& operator=(const ClipToRects&) = delete;

  private:
    HDC dc_;
    int saved_ = 0;
};

// One picture being drawn on: its pixels, its DC (for text) and where band pixel (0, 0) lies on it.
struct Surface {
    RasterTarget pixels;
    HDC dc = nullptr;
    // Added to a band coordinate, this gives the target coordinate. It is negative when the band
    // starts left of or above the tile.
    PixelPoint bandAt;
    // Target pixels that may change: the band's part of the picture, and of the tile.
    PixelRect clip;
};

void FillExact(const Surface& s, const PixelRect& rect, MarkColor color) {
    const PixelRect on = Intersect(rect, s.clip);
    for (int y = on.top; y < on.bottom; ++y) {
        s.pixels.WillChange(on.left, y, on.Width());
        std::uint8_t* px = s.pixels.Pixel(on.left, y);
        for (int x = on.left; x < on.right; ++x, px += s.pixels.pixelBytes) {
            px[0] = color.blue;
            px[1] = color.green;
            px[2] = color.red;
        }
    }
}

// Weighted brightness, with weights that add up to 1000, against a limit of 140 out of 255. Pure
// red gives 76245, below 140000, so it is dark and gets white digits; yellow gives 225930 and gets
// black ones.
bool IsDark(MarkColor c) {
    return c.red * 299 + c.green * 587 + c.blue * 114 < 140 * 1000;
}

// A mosaic's cells, kept for the live view while the marks that shape them stay as they are.
struct MosaicEntry {
    // The first four fields are the key LiveMosaic compares; `cells` is the result kept for them.
    std::size_t index = 0;
    PixelRect box;
    int cell = 0;
    std::vector<std::pair<PixelRect, MarkColor>> neighbours;
    MosaicCells cells;
};

// The redaction boxes near a mosaic box: what its ring reads, so its cache key.
std::vector<std::pair<PixelRect, MarkColor>> NeighboursOf(const MarkupDocument& document, const Mark& mark,
                                                          std::size_t index) {
    // An `index` equal to the document's count, as for a mark still being dragged, leaves no mark
    // out.
    std::vector<std::pair<PixelRect, MarkColor>> around;
    const PixelRect box = MarkBox(mark);
    const int d = kMosaicRingDepth;
    const PixelRect ring{box.left - d, box.top - d, box.right + d, box.bottom + d};
    for (std::size_t i = 0; i < document.Count(); ++i) {
        const Mark& m = document.At(i);
        // A solid redaction counts with its colour, a mosaic with its box alone: the fixed colour
        // makes all mosaics compare alike, so changing a neighbouring mosaic's own colour does not
        // throw the cells away.
        if (i != index && IsRedaction(m.tool) && RectsOverlap(MarkBox(m), ring))
            around.push_back({MarkBox(m), m.tool == MarkTool::Redact ? m.color : MarkColor{1, 2, 3}});
    }
    return around;
}

} // namespace

class MarkupCanvas::Impl {
  public:
    // Prepares the font template that FontFor copies, and the DC that text is measured in. The
    // height is left to FontFor, which sets it for each size.
    Impl() {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            messageFont_ = metrics.lfMessageFont;
        } else {
            trace::Failure("markup font", "SystemParametersInfoW", ::GetLastError());
            messageFont_ = LOGFONTW{};
            ::lstrcpyW(messageFont_.lfFaceName, L"Tahoma");
        }
        // Grey antialiasing: ClearType's coloured fringes would be part of the picture.
        messageFont_.lfQuality = ANTIALIASED_QUALITY;
        measure_.reset(::CreateCompatibleDC(nullptr));
    }

    // `dirty`, the target and the snapshot share one coordinate system, in which `bandOrigin` is
    // the band's top-left corner; marks are in band pixels. Returns false when any part failed,
    // but the remaining tiles are still tried. Nothing dirty inside the band counts as success.
    bool DrawLive(HDC target, HDC snapshot, std::span<const PixelRect> dirty, PixelPoint bandOrigin,
                  const MarkupDocument& document, const Mark* inProgress) {
        const PixelRect band = Offset(document.Band(), bandOrigin);
        // Borrowed for this call only, so that RingReader can reach it; each return below sets it
        // back to null.
        snapshot_ = snapshot;
        snapshotBandOrigin_ = bandOrigin;
        // Each mark's bounds once for the whole repaint, not once a tile.
        bounds_.clear();
        // Kept in document order, since DrawTile looks up mark i as bounds_[i]. A redaction fills
        // exactly its box, so it needs no wider bounds.
        for (const Mark& mark : document)
            bounds_.push_back(IsRedaction(mark.tool) ? MarkBox(mark) : MarkBounds(mark));
        // The dirty rectangles (as many as a region splits a moving mark's pieces into) are drawn
        // by rows of the band: each row's span of them is copied in once, marked and copied out once,
        // clipped to the rectangles themselves, so a repaint costs a few copies however many
        // rectangles it has and changes no pixel outside them.
        std::vector<RECT> clip;
        std::map<int, PixelRect> rows;
        for (const PixelRect& rect : dirty) {
            const PixelRect on = Intersect(rect, band);
            if (on.IsEmpty())
                continue;
            clip.push_back({on.left, on.top, on.right, on.bottom});
            // Rows are counted from the target's y = 0. The bottom edge is exclusive, hence the
            // -1: a rectangle from 50 to 130 touches rows 0 to 2 and gives strips 50–64, 64–128
            // and 128–130, while one ending at 64 stays out of row 1.
            for (int row = FloorDiv(on.top, kTileRows); row <= FloorDiv(on.bottom - 1, kTileRows); ++row) {
                const PixelRect strip{on.left, std::max(on.top, row * kTileRows), on.right,
                                      std::min(on.bottom, (row + 1) * kTileRows)};
                PixelRect& gathered = rows[row];
                // The united span can include columns between two rectangles that are not dirty.
                // They are drawn in the scratch picture, but the clip keeps them off the target.
                gathered = UniteRects(gathered, strip);
            }
        }
        if (clip.empty()) {
            snapshot_ = nullptr;
            return true;
        }
        // A span wider than a tile is cut from its left edge: 0 to 10000 becomes 0–4096, 4096–8192
        // and 8192–10000.
        std::vector<PixelRect> tiles;
        for (const auto& [row, span] : rows)
            for (int left = span.left; left < span.right; left += kTileWidth)
                tiles.push_back({left, span.top, std::min(span.right, left + kTileWidth), span.bottom});
        // Must live until the last tile is copied out; its destructor then gives the caller's clip
        // back.
        const ClipToRects clipped(target, clip);
        bool drawn = true;
        // The call stands left of the &&, so a failed tile does not stop the later ones. The same
        // form is used for marks and text lines.
        for (const PixelRect& tile : tiles)
            drawn = DrawTile(target, snapshot, tile, bandOrigin, document, inProgress) && drawn;
        snapshot_ = nullptr;
        return drawn;
    }

    bool Flatten(DibSection& picture, const MarkupDocument& document) {
        if (!picture.Bits())
            return document.Count() == 0;
        return Flatten(MarkPicture{TargetOf(picture), picture.MemDC()}, document);
    }

    bool Flatten(const MarkPicture& picture, const MarkupDocument& document) {
        if (!picture.pixels.top)
            return document.Count() == 0;
        const Surface s = PictureSurface(picture, document);
        // The mosaics' colours come from the picture as it was cut, before any mark is on it.
        std::vector<std::pair<std::size_t, MosaicCells>> mosaics;
        const BandPixelReader read = [&](int x, int y, MarkColor& out) {
            if (x < s.clip.left || y < s.clip.top || x >= s.clip.right || y >= s.clip.bottom)
                return false;
            const std::uint8_t* px = s.pixels.Pixel(x, y);
            out = {px[2], px[1], px[0]};
            return true;
        };
        for (std::size_t i = 0; i < document.Count(); ++i)
            if (document.At(i).tool == MarkTool::Mosaic)
                mosaics.push_back({i, MosaicOf(document, i, read)});
        bool drawn = true;
        for (const Mark& mark : document)
            if (!IsRedaction(mark.tool))
                drawn = DrawMark(s, mark) && drawn;
        ::GdiFlush();
        std::size_t nextMosaic = 0;
        for (std::size_t i = 0; i < document.Count(); ++i) {
            const Mark& mark = document.At(i);
            if (mark.tool == MarkTool::Redact)
                FillExact(s, Offset(MarkBox(mark), s.bandAt), mark.color);
            else if (mark.tool == MarkTool::Mosaic)
                DrawMosaic(s, mosaics[nextMosaic++].second);
        }
        if (!drawn)
            trace::Failure("markup flatten", "DrawMark", 0);
        return drawn;
    }

    bool DrawLast(const MarkPicture& picture, HDC snapshot, PixelPoint bandOrigin,
                  const MarkupDocument& document) {
        if (!picture.pixels.top)
            return false;
        if (document.Count() == 0)
            return true;
        snapshot_ = snapshot;
        snapshotBandOrigin_ = bandOrigin;
        const Surface s = PictureSurface(picture, document);
        const std::size_t last = document.Count() - 1;
        const Mark& mark = document.At(last);
        bool drawn = true;
        // Where the redactions are drawn again, in their order: what lies there ends as a full
        // flatten leaves it (every redaction over every other mark, the later over the earlier).
        std::vector<PixelRect> again;
        if (!IsRedaction(mark.tool)) {
            drawn = DrawMark(s, mark);
            ::GdiFlush();
            again.push_back(mark.tool == MarkTool::Text ? TextBounds(mark) : MarkBounds(mark));
        } else {
            const PixelRect box = MarkBox(mark);
            again.push_back(box);
            // A mosaic's cells read the redactions next to it: those whose ring the new box
            // reaches are made again.
            const int d = kMosaicRingDepth;
            for (std::size_t i = 0; i < last; ++i) {
                const Mark& other = document.At(i);
                if (other.tool != MarkTool::Mosaic)
                    continue;
                const PixelRect b = MarkBox(other);
                if (RectsOverlap(box, {b.left - d, b.top - d, b.right + d, b.bottom + d}))
                    again.push_back(b);
            }
        }
        for (const PixelRect& r : again)
            DrawRedactionsIn(s, document, r, nullptr);
        snapshot_ = nullptr;
        if (!drawn)
            trace::Failure("markup picture", "DrawMark", 0);
        return drawn;
    }

    bool DrawLiveFrom(HDC target, const MarkPicture& picture, HDC snapshot, std::span<const PixelRect> dirty,
                      PixelPoint bandOrigin, const MarkupDocument& document, const Mark* inProgress) {
        if (!picture.pixels.top)
            return false;
        const PixelRect band = Offset(document.Band(), bandOrigin);
        PixelRect shown{};
        for (const PixelRect& rect : dirty)
            shown = UniteRects(shown, Intersect(rect, band));
        if (shown.IsEmpty())
            return true;
        snapshot_ = snapshot;
        snapshotBandOrigin_ = bandOrigin;
        const Surface s = PictureSurface(picture, document);
        // Picture pixels that are shown.
        const PixelRect reach = Intersect(Offset(shown, {-bandOrigin.x, -bandOrigin.y}), s.clip);
        // The mark in progress goes into the picture for the copy and out again after it: every
        // pixel it changes is kept first (the redactions drawn over it too), and put back after.
        bool drawn = true;
        Surface live = s;
        live.pixels.journal = &journal_;
        if (inProgress && !inProgress->points.empty() && !reach.IsEmpty()) {
            covers_.clear();
            if (inProgress->tool == MarkTool::Text)
                covers_.push_back(TextBounds(*inProgress));
            else if (IsRedaction(inProgress->tool))
                covers_.push_back(MarkBox(*inProgress));
            else if (AnyRedactionShown(document, dirty, bandOrigin))
                // Only a redaction the repaint shows needs drawing again over the mark: whatever
                // else the mark changes under a redaction is off the copy and put back after it.
                MarkCover(*inProgress, covers_, kRedactionPiece);
            live.clip = reach;
            if (inProgress->tool == MarkTool::Text)
                live.clip = Intersect(reach, covers_.front());
            if (!IsRedaction(inProgress->tool)) {
                drawn = DrawMark(live, *inProgress);
                ::GdiFlush();
            }
            // The redactions over it, where it lies: each in its order over every piece of it
            // (a pixel in two pieces takes the same redactions twice, in the same order).
            live.clip = s.clip;
            for (PixelRect& c : covers_)
                c = Intersect(c, reach);
            for (std::size_t i = 0; i <= document.Count(); ++i) {
                const Mark* mark = i < document.Count() ? &document.At(i) : inProgress;
                if (!IsRedaction(mark->tool))
                    continue;
                const PixelRect box = MarkBox(*mark);
                const MosaicCells* cells = nullptr;
                for (const PixelRect& c : covers_) {
                    if (c.IsEmpty() || !RectsOverlap(box, c))
                        continue;
                    Surface piece = live;
                    piece.clip = Intersect(live.clip, c);
                    if (mark->tool == MarkTool::Redact) {
                        FillExact(piece, box, mark->color);
                        continue;
                    }
                    if (!cells)
                        cells = &LiveMosaic(document, i, *mark);
                    DrawMosaic(piece, *cells);
                }
            }
        }
        ::GdiFlush();
        // One copy of the rectangles' bounds: the paint's own clip keeps it to them.
        if (!::BitBlt(target, shown.left, shown.top, shown.Width(), shown.Height(), picture.dc,
                      shown.left - bandOrigin.x, shown.top - bandOrigin.y, SRCCOPY)) {
            trace::Failure("markup live view", "BitBlt", ::GetLastError());
            drawn = false;
        }
        ::GdiFlush();
        journal_.PutBack();
        snapshot_ = nullptr;
        return drawn;
    }

    // Whether a redaction box of the document lies in a rectangle of `dirty` (client pixels).
    static bool AnyRedactionShown(const MarkupDocument& document, std::span<const PixelRect> dirty,
                                  PixelPoint bandOrigin) {
        for (const Mark& mark : document) {
            if (!IsRedaction(mark.tool))
                continue;
            const PixelRect box = Offset(MarkBox(mark), bandOrigin);
            for (const PixelRect& rect : dirty)
                if (RectsOverlap(box, rect))
                    return true;
        }
        return false;
    }

    // In band pixels, with two pixels to spare on every side. Text at (10, 20), 50 wide, with two
    // lines of 16, gives (8, 18) to (62, 54).
    PixelRect TextBounds(const Mark& text) {
        const TextLayout layout = LayOut(text);
        if (text.points.empty())
            return {};
        const PixelPoint at = text.points[0];
        return {at.x - 2, at.y - 2, at.x + layout.width + 2, at.y + layout.lineHeight * layout.lines + 2};
    }

    // The caret stands after the last character of the last line. After a trailing line break that
    // is the start of a new, empty line. Its width grows with the text: 2 pixels at size 24, and
    // never less than 1.
    PixelRect TextCaret(const Mark& text) {
        if (text.points.empty())
            return {};
        const TextLayout layout = LayOut(text);
        const PixelPoint at = text.points[0];
        const int x = at.x + layout.lastLineWidth;
        const int y = at.y + layout.lineHeight * (layout.lines - 1);
        return {x, y, x + std::max(1, text.size / 12), y + layout.lineHeight};
    }

    void ChangedCover(const Mark* before, const Mark* after, const PixelRect& band,
                      std::vector<PixelRect>& out) {
        const bool texts = before && after && before->tool == MarkTool::Text &&
                           after->tool == MarkTool::Text && before->points == after->points &&
                           before->size == after->size && before->color == after->color;
        if (!texts) {
            const std::size_t first = out.size();
            for (const Mark* m : {before, after}) {
                if (!m)
                    continue;
                if (m->tool == MarkTool::Text)
                    out.push_back(TextBounds(*m));
                else
                    MarkCover(*m, out);
            }
            TidyCover(out, first, band);
            return;
        }
        // Only what follows the common beginning changed: the rest of its line, and the lines after.
        const std::wstring& a = before->text;
        const std::wstring& b = after->text;
        std::size_t common = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        // A surrogate pair split by the change is redrawn whole.
        if (common > 0 && a.size() > common && a[common - 1] >= 0xD800 && a[common - 1] <= 0xDBFF)
            --common;
        Mark prefix = *after;
        prefix.text = b.substr(0, common);
        const TextLayout head = LayOut(prefix);
        const TextLayout whole = LayOut(before->text.size() > after->text.size() ? *before : *after);
        const PixelPoint at = after->points[0];
        const int lineTop = at.y + head.lineHeight * (head.lines - 1);
        const int right = at.x + std::max(whole.width, LayOut(*before).width) + 2;
        // Two pixels back for the last glyph's overhang and antialiased edge.
        const PixelRect tail{at.x + head.lastLineWidth - 2 - after->size / 4, lineTop - 2, right,
                             lineTop + head.lineHeight + 2};
        const int bottom = at.y + head.lineHeight * std::max(whole.lines, LayOut(*before).lines) + 2;
        for (const PixelRect& r : {tail, PixelRect{at.x - 2, lineTop + head.lineHeight, right, bottom}}) {
            const PixelRect c = ClipToBand(r, band);
            if (!c.IsEmpty())
                out.push_back(c);
        }
    }

  private:
    struct TextLayout {
        int lines = 1;
        int lineHeight = 0;
        int width = 0;
        int lastLineWidth = 0;
    };

    // The handle belongs to the cache and lasts until a later call clears it, so it must be
    // selected out again before FontFor is next called. Null when GDI cannot make the font.
    HFONT FontFor(int height, bool bold) {
        // One map holds both weights: size 20 is kept under 20 when regular and under -20 when
        // bold.
        const int key = bold ? -height : height;
        auto it = fonts_.find(key);
        if (it != fonts_.end())
            return it->second.get();
        if (fonts_.size() >= kMaxFonts)
            fonts_.clear();
        LOGFONTW lf = messageFont_;
        // A negative height asks GDI for the character height instead of the cell height. At least
        // 1, because 0 would mean a default size.
        lf.lfHeight = -std::max(1, height);
        lf.lfWidth = 0;
        if (bold)
            lf.lfWeight = FW_BOLD;
        unique_hfont font(::CreateFontIndirectW(&lf));
        if (!font) {
            trace::Failure("markup font", "CreateFontIndirectW", ::GetLastError());
            return nullptr;
        }
        return fonts_.emplace(key, std::move(font)).first->second.get();
    }

    // Measures line by line, splitting at line breaks. Empty text still counts as one line, and
    // "ab" followed by a break counts as two, the last with width 0; the caret depends on both.
    TextLayout LayOut(const Mark& text) {
        TextLayout layout;
        HFONT font = FontFor(text.size, false);
        if (!font || !measure_) {
            // Without a font or a DC this still gives a usable height, one and a half times the
            // size (30 for 20), with one line of no width.
            layout.lineHeight = text.size * 3 / 2;
            return layout;
        }
        SelectObjectGuard select(measure_.get(), font);
        TEXTMETRICW tm{};
        ::GetTextMetricsW(measure_.get(), &tm);
        layout.lineHeight = std::max<int>(1, tm.tmHeight);
        const std::wstring& t = text.text;
        std::size_t start = 0;
        layout.lines = 0;
        while (true) {
            const std::size_t end = std::min(t.find(L'\n', start), t.size());
            SIZE size{};
            if (end > start)
                ::GetTextExtentPoint32W(measure_.get(), t.data() + start, static_cast<int>(end - start),
                                        &size);
            layout.width = std::max<int>(layout.width, size.cx);
            layout.lastLineWidth = size.cx;
            ++layout.lines;
            if (end >= t.size())
                break;
            start = end + 1;
        }
        return layout;
    }

    bool DrawTile(HDC target, HDC snapshot, const PixelRect& tile, PixelPoint bandOrigin,
                  const MarkupDocument& document, const Mark* inProgress) {
        if (scratch_.Width() < tile.Width() || scratch_.Height() < tile.Height()) {
            if (!scratch_.Create(nullptr, std::max(scratch_.Width(), tile.Width()), kTileRows)) {
                trace::Failure("markup live view", "CreateDIBSection", ::GetLastError());
                return false;
            }
        }
        HDC dc = scratch_.DC();
        if (!::BitBlt(dc, 0, 0, tile.Width(), tile.Height(), snapshot, tile.left, tile.top, SRCCOPY)) {
            trace::Failure("markup live view", "BitBlt", ::GetLastError());
            return false;
        }
        ::GdiFlush();
        Surface s;
        s.pixels = ScratchTarget(scratch_, tile.Width(), tile.Height());
        s.dc = dc;
        s.bandAt = {bandOrigin.x - tile.left, bandOrigin.y - tile.top};
        s.clip = {0, 0, tile.Width(), tile.Height()};
        const PixelRect tileOnBand = Offset(tile, {-bandOrigin.x, -bandOrigin.y});
        bool drawn = true;
        for (std::size_t i = 0; i < document.Count(); ++i)
            if (!IsRedaction(document.At(i).tool) && RectsOverlap(bounds_[i], tileOnBand))
                drawn = DrawMark(s, document.At(i)) && drawn;
        if (inProgress && !IsRedaction(inProgress->tool) && RectsOverlap(MarkBounds(*inProgress), tileOnBand))
            drawn = DrawMark(s, *inProgress) && drawn;
        ::GdiFlush();
        for (std::size_t i = 0; i < document.Count(); ++i) {
            const Mark& mark = document.At(i);
            if (!IsRedaction(mark.tool) || !RectsOverlap(bounds_[i], tileOnBand))
                continue;
            if (mark.tool == MarkTool::Redact)
                FillExact(s, Offset(MarkBox(mark), s.bandAt), mark.color);
            else
                DrawMosaic(s, LiveMosaic(document, i, mark));
        }
        if (inProgress && IsRedaction(inProgress->tool) && RectsOverlap(MarkBox(*inProgress), tileOnBand)) {
            if (inProgress->tool == MarkTool::Redact) {
                FillExact(s, Offset(MarkBox(*inProgress), s.bandAt), inProgress->color);
            } else {
                // A mosaic still being dragged: its cells as they will be once it is added.
                DrawMosaic(s, LiveMosaic(document, document.Count(), *inProgress));
            }
        }
        if (!::BitBlt(target, tile.left, tile.top, tile.Width(), tile.Height(), dc, 0, 0, SRCCOPY)) {
            trace::Failure("markup live view", "BitBlt", ::GetLastError());
            return false;
        }
        return drawn;
    }

    // The cells of the document's mosaic at `index`, or of `mark` being dragged (index: the count).
    const MosaicCells& LiveMosaic(const MarkupDocument& document, std::size_t index, const Mark& mark) {
        // Returns cells from the cache, or works them out and stores them. The reference holds
        // only until the next call, which may clear or move the entries, so the caller draws at
        // once.
        auto neighbours = NeighboursOf(document, mark, index);
        for (MosaicEntry& e : mosaics_)
            if (e.index == index && e.box == MarkBox(mark) && e.cell == mark.size &&
                e.neighbours == neighbours)
                return e.cells;
        // A mosaic being dragged leaves an entry for each box it passes through, so the cache is
        // emptied at 64 entries.
        if (mosaics_.size() >= 64)
            mosaics_.clear();
        const BandPixelReader read = RingReader(document, mark);
        MosaicCells cells =
            index < document.Count() ? MosaicOf(document, index, read) : MosaicOfNew(document, mark, read);
        mosaics_.push_back({index, MarkBox(mark), mark.size, std::move(neighbours), std::move(cells)});
        return mosaics_.back().cells;
    }

    // The ring around a mosaic box copied from the snapshot once, then read from memory.
    BandPixelReader RingReader(const MarkupDocument& document, const Mark& mark) {
        // The returned reader refers to this object's strips and is good only until the next call.
        // The mosaic's own box is not copied, so the reader answers false inside it.
        const int d = kMosaicRingDepth;
        const PixelRect box = ClipToBand(MarkBox(mark), document.Band());
        const PixelRect outer =
            ClipToBand({box.left - d, box.top - d, box.right + d, box.bottom + d}, document.Band());
        ring_.clear();
        ringStrips_.clear();
        // The upper and lower strips take the full width with the corners, the side strips only
        // the box's height, so no pixel is copied twice. At the band's edge a strip can be empty
        // and is skipped.
        const PixelRect strips[4] = {{outer.left, outer.top, outer.right, box.top},
                                     {outer.left, box.bottom, outer.right, outer.bottom},
                                     {outer.left, box.top, box.left, box.bottom},
                                     {box.right, box.top, outer.right, box.bottom}};
        for (const PixelRect& strip : strips) {
            if (strip.IsEmpty())
                continue;
            DibSection copy;
            // A strip that cannot be made is left out, and reads there answer false like those
            // outside the ring.
            if (!copy.Create(strip.Width(), strip.Height()))
                continue;
            ::BitBlt(copy.MemDC(), 0, 0, strip.Width(), strip.Height(), snapshot_,
                     strip.left + snapshotBandOrigin_.x, strip.top + snapshotBandOrigin_.y, SRCCOPY);
            ::GdiFlush();
            // Both lists grow together, so one index finds a strip and its pixels. The strip stays
            // in band pixels; only the copy above added the band's origin.
            ringStrips_.push_back(strip);
            ring_.push_back(std::move(copy));
        }
        return [this](int x, int y, MarkColor& out) {
            for (std::size_t i = 0; i < ringStrips_.size(); ++i) {
                const PixelRect& r = ringStrips_[i];
                if (x < r.left || y < r.top || x >= r.right || y >= r.bottom)
                    continue;
                const DibSection& copy = ring_[i];
                // The section is stored bottom-up: in a strip 10 rows high, its top row is row 9
                // in memory.
                const std::uint8_t* px =
                    copy.Bits() +
                    static_cast<std::ptrdiff_t>(copy.Height() - 1 - (y - r.top)) * copy.BytesPerScanLine() +
                    3 * (x - r.left);
                out = {px[2], px[1], px[0]};
                return true;
            }
            return false;
        };
    }

    void DrawMosaic(const Surface& s, const MosaicCells& cells) {
        if (cells.columns == 0)
            return;
        // Only the cells the clip shows: a repaint of a few pixels of a large box fills a few cells.
        const PixelRect on = Intersect(Offset(cells.box, s.bandAt), s.clip);
        if (on.IsEmpty())
            return;
        const int cell = cells.cell;
        const int left = cells.box.left + s.bandAt.x, top = cells.box.top + s.bandAt.y;
        const int firstColumn = (on.left - left) / cell, lastColumn = (on.right - 1 - left) / cell;
        const int firstRow = (on.top - top) / cell, lastRow = (on.bottom - 1 - top) / cell;
        for (int j = firstRow; j <= lastRow && j < cells.rows; ++j) {
            for (int i = firstColumn; i <= lastColumn && i < cells.columns; ++i) {
                const PixelRect cell{cells.box.left + i * cells.cell, cells.box.top + j * cells.cell,
                                     std::min(cells.box.right, cells.box.left + (i + 1) * cells.cell),
                                     std::min(cells.box.bottom, cells.box.top + (j + 1) * cells.cell)};
                FillExact(s, Offset(cell, s.bandAt), cells.At(i, j));
            }
        }
    }

    // Fills whatever outline the caller has gathered in raster_, in band coordinates. The raster
    // is cleared even after a failure, or this mark's shape would be filled again with the next
    // one.
    bool FillOutline(const Surface& s, MarkColor color, std::uint8_t alpha = 255,
                     InkBlend blend = InkBlend::Over) {
        const bool filled =
            raster_.Fill(s.pixels, s.clip, {static_cast<float>(s.bandAt.x), static_cast<float>(s.bandAt.y)},
                         color, alpha, blend);
        raster_.Clear();
        return filled;
    }

    // Moves each point to the middle of its pixel: pixel 7 spans 7 to 8, so its centre is 7.5 and
    // a stroke lies evenly around it.
    static std::vector<PointF> Centres(const Mark& mark) {
        std::vector<PointF> points;
        points.reserve(mark.points.size());
        for (const PixelPoint& p : mark.points)
            points.push_back({static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f});
        return points;
    }

    // A mark without points counts as drawn. Redactions do nothing here, as both callers fill them
    // in a later pass.
    bool DrawMark(const Surface& s, const Mark& mark) {
        if (mark.points.empty())
            return true;
        const float width = static_cast<float>(mark.size);
        switch (mark.tool) {
        case MarkTool::Rectangle: {
            // Its corners are whole pixels and its sides straight: every pixel is wholly in or out,
            // so it is filled exactly, as four strips.
            const PixelRect box = Offset(MarkBox(mark), s.bandAt);
            const int w = mark.size;
            // When the borders leave no room inside, the box is filled solid: with a border of 5,
            // a box 10 wide is solid and one 11 wide keeps a gap of one pixel.
            if (box.Width() <= 2 * w || box.Height() <= 2 * w) {
                FillExact(s, box, mark.color);
                return true;
            }
            FillExact(s, {box.left, box.top, box.right, box.top + w}, mark.color);
            FillExact(s, {box.left, box.bottom - w, box.right, box.bottom}, mark.color);
            FillExact(s, {box.left, box.top + w, box.left + w, box.bottom - w}, mark.color);
            FillExact(s, {box.right - w, box.top + w, box.right, box.bottom - w}, mark.color);
            return true;
        }
        case MarkTool::Ellipse: {
            // The outline as a closed stroke along the ellipse through its middle.
            raster_.AddStroke(EllipsePolygon(mark), width, true);
            return FillOutline(s, mark.color);
        }
        case MarkTool::Arrow: {
            const ArrowShape arrow = ArrowGeometry(mark);
            const PointF shaft[2] = {arrow.shaftStart, arrow.shaftEnd};
            raster_.AddStroke(shaft, width);
            raster_.AddPolygon(arrow.head);
            return FillOutline(s, mark.color);
        }
        case MarkTool::Line:
        case MarkTool::Pen: {
            const std::vector<PointF> points = Centres(mark);
            raster_.AddStroke(points, width);
            return FillOutline(s, mark.color);
        }
        case MarkTool::Marker: {
            const std::vector<PointF> points = Centres(mark);
            raster_.AddStroke(points, width);
            return FillOutline(s, mark.color, kMarkerStrength, InkBlend::Multiply);
        }
        case MarkTool::Step: {
            const StepCircle circle = StepGeometry(mark);
            raster_.AddCircle(circle.centre, circle.radius);
            const bool filled = FillOutline(s, mark.color);
            ::GdiFlush();
            // A size of 30 gives digits 18 high; small circles stop at 6.
            const int digits = std::max(6, mark.size * kStepDigitsPercent / 100);
            // The cast drops the fraction, so right and bottom get one more pixel to keep the
            // circle inside. A centre of 20.5 with radius 10 gives 10 to 31.
            const PixelRect box{static_cast<int>(circle.centre.x - circle.radius) + s.bandAt.x,
                                static_cast<int>(circle.centre.y - circle.radius) + s.bandAt.y,
                                static_cast<int>(circle.centre.x + circle.radius) + 1 + s.bandAt.x,
                                static_cast<int>(circle.centre.y + circle.radius) + 1 + s.bandAt.y};
            const std::wstring number = std::to_wstring(mark.step);
            const MarkColor ink = IsDark(mark.color) ? MarkColor{255, 255, 255} : MarkColor{0, 0, 0};
            return DrawTextIn(s, FontFor(digits, true), box, number.data(), number.size(), ink, true) &&
                   filled;
        }
        case MarkTool::Text:
            return DrawText(s, mark);
        case MarkTool::Redact:
        case MarkTool::Mosaic:
            return true;
        }
        return true;
    }

    bool DrawTextIn(const Surface& s, HFONT font, PixelRect box, const wchar_t* text, std::size_t length,
                    MarkColor color, bool centred) {
        if (!font || !s.dc)
            return false;
        // GDI draws where it will inside the clip: with a journal, the clip is narrowed to the line's
        // box (its glyphs' overhangs included) and all of that is kept.
        PixelRect area = s.clip;
        if (s.pixels.journal) {
            const int reach = std::max(4, (box.bottom - box.top) / 2);
            area = Intersect(s.clip, {box.left - reach, box.top - reach,
                                      static_cast<int>(std::min<long long>(box.right + 0LL + reach, 1 << 30)),
                                      box.bottom + reach});
            if (area.IsEmpty())
                return true;
            for (int y = area.top; y < area.bottom; ++y)
                s.pixels.WillChange(area.left, y, area.Width());
        }
        unique_hrgn clip(::CreateRectRgn(area.left, area.top, area.right, area.bottom));
        ::SelectClipRgn(s.dc, clip.get());
        SelectObjectGuard select(s.dc, font);
        ::SetBkMode(s.dc, TRANSPARENT);
        ::SetTextColor(s.dc, RGB(color.red, color.green, color.blue));
        RECT r{box.left, box.top, box.right, box.bottom};
        const UINT format = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | (centred ? DT_CENTER | DT_VCENTER : 0);
        const int drawn = ::DrawTextW(s.dc, text, static_cast<int>(length), &r, format);
        ::SelectClipRgn(s.dc, nullptr);
        ::GdiFlush();
        return drawn != 0 || length == 0;
    }

    // Splits lines and takes the line height just as LayOut does. The two must stay alike, or the
    // caret and the repainted areas would drift from the drawn text.
    bool DrawText(const Surface& s, const Mark& mark) {
        HFONT font = FontFor(mark.size, false);
        if (!font || !s.dc)
            return false;
        int lineHeight = mark.size * 3 / 2;
        {
            SelectObjectGuard select(measure_.get(), font);
            TEXTMETRICW tm{};
            if (::GetTextMetricsW(measure_.get(), &tm))
                lineHeight = std::max<int>(1, tm.tmHeight);
        }
        const PixelPoint at{mark.points[0].x + s.bandAt.x, mark.points[0].y + s.bandAt.y};
        const std::wstring& t = mark.text;
        bool drawn = true;
        std::size_t start = 0;
        for (int line = 0;; ++line) {
            const std::size_t end = std::min(t.find(L'\n', start), t.size());
            const int top = at.y + line * lineHeight;
            // Only the lines the clip shows are drawn: a long text costs its visible lines alone.
            if (top > s.clip.bottom)
                break;
            if (top + lineHeight >= s.clip.top && end > start) {
                // The right edge is far beyond any picture, so the surface's clip ends a long
                // line, not this box.
                const PixelRect box{at.x, top, at.x + (1 << 24), top + lineHeight};
                drawn = DrawTextIn(s, font, box, t.data() + start, end - start, mark.color, false) && drawn;
            }
            if (end >= t.size())
                break;
            start = end + 1;
        }
        return drawn;
    }

    static Surface PictureSurface(const MarkPicture& picture, const MarkupDocument& document) {
        Surface s;
        s.pixels = picture.pixels;
        s.dc = picture.dc;
        s.bandAt = {0, 0};
        s.clip = Intersect(document.Band(), {0, 0, picture.pixels.width, picture.pixels.height});
        return s;
    }

    // The document's redaction boxes (and the one in progress, last) drawn again in their order
    // within `area` (surface pixels).
    void DrawRedactionsIn(const Surface& s, const MarkupDocument& document, const PixelRect& area,
                          const Mark* inProgress) {
        Surface c = s;
        c.clip = Intersect(s.clip, area);
        if (c.clip.IsEmpty())
            return;
        const PixelRect onBand = Offset(c.clip, {-s.bandAt.x, -s.bandAt.y});
        for (std::size_t i = 0; i < document.Count(); ++i) {
            const Mark& mark = document.At(i);
            if (!IsRedaction(mark.tool) || !RectsOverlap(MarkBox(mark), onBand))
                continue;
            if (mark.tool == MarkTool::Redact)
                FillExact(c, Offset(MarkBox(mark), s.bandAt), mark.color);
            else
                DrawMosaic(c, LiveMosaic(document, i, mark));
        }
        if (inProgress && IsRedaction(inProgress->tool) && RectsOverlap(MarkBox(*inProgress), onBand)) {
            if (inProgress->tool == MarkTool::Redact)
                FillExact(c, Offset(MarkBox(*inProgress), s.bandAt), inProgress->color);
            else
                DrawMosaic(c, LiveMosaic(document, document.Count(), *inProgress));
        }
    }

    LOGFONTW messageFont_{};
    std::map<int, unique_hfont> fonts_;
    unique_hdc measure_;
    OutlineRaster raster_;
    DibSection32 scratch_;
    HDC snapshot_ = nullptr;
    PixelPoint snapshotBandOrigin_;
    std::vector<MosaicEntry> mosaics_;
    // The document's marks' bounds during one DrawLive.
    std::vector<PixelRect> bounds_;
    std::vector<DibSection> ring_;
    std::vector<PixelRect> ringStrips_;
    // The live view's mark in progress: where it lies, and the picture's pixels it changed.
    std::vector<PixelRect> covers_;
    PixelJournal journal_;
};

MarkupCanvas::MarkupCanvas() = default;
// Defined here, where Impl is a complete type, as destroying impl_ requires.
MarkupCanvas::~MarkupCanvas() = default;

// Every public call goes through here, so the system font look-up and the measuring DC wait until
// markup is first used.
MarkupCanvas::Impl& MarkupCanvas::Use() {
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    return *impl_;
}

bool MarkupCanvas::DrawLive(HDC target, HDC snapshot, std::span<const PixelRect> dirty, PixelPoint bandOrigin,
                            const MarkupDocument& document, const Mark* inProgress) {
    return Use().DrawLive(target, snapshot, dirty, bandOrigin, document, inProgress);
}

bool MarkupCanvas::Flatten(DibSection& picture, const MarkupDocument& document) {
    return Use().Flatten(picture, document);
}

bool MarkupCanvas::Flatten(const MarkPicture& picture, const MarkupDocument& document) {
    return Use().Flatten(picture, document);
}

bool MarkupCanvas::DrawLast(const MarkPicture& picture, HDC snapshot, PixelPoint bandOrigin,
                            const MarkupDocument& document) {
    return Use().DrawLast(picture, snapshot, bandOrigin, document);
}

bool MarkupCanvas::DrawLiveFrom(HDC target, const MarkPicture& picture, HDC snapshot,
                                std::span<const PixelRect> dirty, PixelPoint bandOrigin,
                                const MarkupDocument& document, const Mark* inProgress) {
    return Use().DrawLiveFrom(target, picture, snapshot, dirty, bandOrigin, document, inProgress);
}

PixelRect MarkupCanvas::TextBounds(const Mark& text) {
    return Use().TextBounds(text);
}

PixelRect MarkupCanvas::TextCaret(const Mark& text) {
    return Use().TextCaret(text);
}

void MarkupCanvas::ChangedCover(const Mark* before, const Mark* after, const PixelRect& band,
                                std::vector<PixelRect>& out) {
    Use().ChangedCover(before, after, band, out);
}

} // namespace tarnwick
