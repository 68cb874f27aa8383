#include "capture/markup_session.h"

#include <algorithm>

#include "core/markup_geometry.h"
#include "core/markup_mosaic.h"
#include "core/output_options.h"
#include "core/overlay_aids.h"
#include "core/stored_settings.h"
#include "imaging/dib_section.h"
#include "platform/handles.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "platform/window.h"
#include "services/user_settings.h"

namespace tarnwick {
namespace {

// The toolbar's face and its letters; the chosen tool shows light on dark turned round.
constexpr COLORREF kBarFace = RGB(40, 40, 40);
constexpr COLORREF kBarLetter = RGB(235, 235, 235);
constexpr COLORREF kBarChosen = RGB(235, 235, 235);
// Half the light of what lies outside the band.
constexpr BYTE kDimAlpha = 128;
// The letters' height at 96 DPI.
constexpr int kLetterHeight = 14;

// A DC of a window clipped to a region, for a paint outside WM_PAINT, released with ReleaseDC. The
// system owns the region once the DC is had.
class ClippedWindowDC {
  public:
    ClippedWindowDC(HWND hwnd, unique_hrgn region) : hwnd_(hwnd) {
        if (!region)
            return;
        dc_ = ::GetDCEx(hwnd, region.get(), DCX_CACHE | DCX_CLIPSIBLINGS | DCX_INTERSECTRGN);
        if (dc_)
            static_cast<void>(region.release()); // the system's now, deleted with the DC
    }
    ~ClippedWindowDC() {
        if (dc_)
            ::ReleaseDC(hwnd_, dc_);
    }
    ClippedWindowDC(const ClippedWindowDC&) = delete;
    ClippedWindowDC& operator=(const ClippedWindowDC&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND hwnd_;
    HDC dc_ = nullptr;
};

PixelRect Offset(const PixelRect& r, PixelPoint by) {
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Rectangles that only touch or lie apart give the default PixelRect, so callers need test only
// IsEmpty and never see negative sizes.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? PixelRect{} : r;
}

// The band's rectangles (relative to the band) as the window's, clipped to the band; empty ones left out.
std::vector<PixelRect> BandToClient(const std::vector<PixelRect>& bandRects, const PixelRect& band) {
    std::vector<PixelRect> client;
    client.reserve(bandRects.size());
    for (const PixelRect& r : bandRects) {
        const PixelRect c = Intersect(Offset(r, {band.left, band.top}), band);
        if (!c.IsEmpty())
            client.push_back(c);
    }
    return client;
}

// Leaves `color` as the DC's background colour. Paint's SaveDC and RestoreDC undo that once the
// whole paint is done.
void FillColor(HDC dc, const PixelRect& r, COLORREF color) {
    // ExtTextOut's opaque box: a solid fill without a brush to make and delete.
    ::SetBkColor(dc, color);
    const RECT rect{r.left, r.top, r.right, r.bottom};
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// The frame lies wholly inside `r`, so a thicker one eats inward and needs no repaint beyond the
// box. The four bars overlap at the corners.
void FrameColor(HDC dc, const PixelRect& r, int width, COLORREF color) {
    FillColor(dc, {r.left, r.top, r.right, r.top + width}, color);
    FillColor(dc, {r.left, r.bottom - width, r.right, r.bottom}, color);
    FillColor(dc, {r.left, r.top, r.left + width, r.bottom}, color);
    FillColor(dc, {r.right - width, r.top, r.right, r.bottom}, color);
}

COLORREF ToColorRef(const MarkColor& c) {
    return RGB(c.red, c.green, c.blue);
}

// The parts of `r` that lie outside `hole`: up to four rectangles.
std::vector<PixelRect> Outside(const PixelRect& r, const PixelRect& hole) {
    const PixelRect inner = Intersect(r, hole);
    if (inner.IsEmpty())
        return {r};
    // Top and bottom strips take the full width, and the side strips only the hole's height, so no
    // two overlap. With r (0,0,100,100) and hole (20,30,200,60), inner is (20,30,100,60): the top,
    // bottom and left strips remain, and the right one, (100,30,100,60), is dropped as empty.
    std::vector<PixelRect> parts = {{r.left, r.top, r.right, inner.top},
                                    {r.left, inner.bottom, r.right, r.bottom},
                                    {r.left, inner.top, inner.left, inner.bottom},
                                    {inner.right, inner.top, r.right, inner.bottom}};
    std::erase_if(parts, [](const PixelRect& p) { return p.IsEmpty(); });
    return parts;
}

} // namespace

MarkupSession::MarkupSession(UserSettings& settings, const OutputOptions& options)
    : settings_(settings), options_(options) {}

MarkupSession::~MarkupSession() = default;

bool MarkupSession::WantedAtRelease(bool ctrlHeld) const {
    return ctrlHeld || options_.markUp;
}

// The canvas is made on first need and kept past End, so later markups use the same one.
MarkupCanvas& MarkupSession::Canvas() {
    if (!canvas_)
        canvas_.emplace();
    return *canvas_;
}

void MarkupSession::Begin(const PixelRect& band, const PixelRect& window, const DisplayMonitor& monitor,
                          PixelPoint pointer, Repaint repaint, HDC snapshot, HWND hwnd) {
    active_ = true;
    snapshot_ = snapshot;
    hwnd_ = hwnd;
    if (marked_)
        marked_->Drop();
    repaint_ = std::move(repaint);
    band_ = band;
    window_ = window;
    monitor_ = monitor;
    pointer_ = pointer;
    // Read at each markup: a hand edit or another copy of the program may have changed them.
    styles_ = MarkStyles::Parse(settings_.Get(kMarkStylesSetting));
    document_ = MarkupDocument(band.Width(), band.Height());
    drawing_.reset();
    toolbar_ = LayOutMarkupToolbar(band, monitor.area, monitor.dpi);
    // The dimming, painted once.
    RepaintRect(window_);
}

void MarkupSession::End() {
    active_ = false;
    repaint_ = {};
    document_ = MarkupDocument();
    drawing_.reset();
    if (marked_)
        marked_->Drop();
    snapshot_ = nullptr;
    hwnd_ = nullptr;
    band_ = {};
    toolbar_ = MarkupToolbar{};
}

void MarkupSession::RepaintRect(const PixelRect& client) {
    repaint_(std::span<const PixelRect>(&client, 1));
}

void MarkupSession::RepaintBandRects(const std::vector<PixelRect>& bandRects) {
    const std::vector<PixelRect> client = BandToClient(bandRects, band_);
    if (!client.empty())
        repaint_(client);
}

void MarkupSession::RepaintChange(const Mark* before, const Mark* after, bool atOnce) {
    std::vector<PixelRect> cover;
    Canvas().ChangedCover(before, after, BandRect(), cover);
    if (!atOnce || !hwnd_ || !snapshot_) {
        RepaintBandRects(cover);
        return;
    }
    const std::vector<PixelRect> client = BandToClient(cover, band_);
    if (!client.empty() && !PaintAtOnce(client))
        repaint_(client);
}

bool MarkupSession::PaintAtOnce(const std::vector<PixelRect>& client) {
    std::vector<RECT> rects;
    rects.reserve(client.size());
    for (const PixelRect& r : client)
        rects.push_back({r.left, r.top, r.right, r.bottom});
    {
        // The DC's clip is the change (within what of the window shows), as a paint's is its region.
        const ClippedWindowDC dc(hwnd_, RegionOfRects(rects));
        if (!dc.get())
            return false;
        Paint(dc.get(), snapshot_, client);
    }
    // Traced once the DC is given back, as the WM_PAINT's repaint is once its paint has ended.
    trace::Event(trace::kPointerMoveRepainted);
    return true;
}

void MarkupSession::RepaintMosaicsNear(const Mark& redaction) {
    if (!IsRedaction(redaction.tool))
        return;
    const PixelRect box = MarkBox(redaction);
    const int d = kMosaicRingDepth;
    std::vector<PixelRect> around;
    for (const Mark& m : document_) {
        const PixelRect b = MarkBox(m);
        if (m.tool == MarkTool::Mosaic && b != box &&
            RectsOverlap(box, {b.left - d, b.top - d, b.right + d, b.bottom + d}))
            around.push_back(b);
    }
    RepaintBandRects(around);
}

void MarkupSession::RepaintToolbar() {
    RepaintRect(toolbar_.box);
}

// Measures the caret from the text as it is now, so an edit calls this twice: before the change to
// clear the old place, and after it to show the new one.
void MarkupSession::RepaintCaret() {
    if (Typing())
        RepaintBandRects({Canvas().TextCaret(*drawing_)});
}

// The toolbar is asked before the band, so a click on a button never starts a mark beneath it.
MarkupSession::Outcome MarkupSession::LeftDown(PixelPoint at) {
    pointer_ = at;
    if (const std::optional<ToolbarButton> button = ToolbarButtonAt(toolbar_, at)) {
        if (button->tool)
            ChooseTool(*button->tool);
        else
            ChooseColor(button->colorIndex);
        return Outcome::Stay;
    }
    if (Typing()) {
        // A click elsewhere ends the text, and is nothing more.
        Finish();
        return Outcome::Stay;
    }
    // A shape begun with Space can still be open here; it is kept as it stands before the new one
    // starts.
    Finish();
    StartAt(ToBand(at), DrawnBy::Mouse);
    return Outcome::Stay;
}

MarkupSession::Outcome MarkupSession::PointerMoved(PixelPoint at, bool leftHeld) {
    pointer_ = at;
    if (!drawing_ || Typing())
        return Outcome::Stay;
    // A mouse drag follows the held button; a shape begun with Space follows the pointer itself.
    if (drawnBy_ == DrawnBy::Mouse && !leftHeld)
        return Outcome::Stay;
    const Mark before = *drawing_;
    if (DragMarkTo(*drawing_, ToBand(at)))
        RepaintChange(&before, &*drawing_, true);
    return Outcome::Stay;
}

MarkupSession::Outcome MarkupSession::LeftUp(PixelPoint at) {
    pointer_ = at;
    // Text stays open after the release so that it can be typed, and a shape begun with Space
    // ignores the button's release.
    if (drawing_ && drawnBy_ == DrawnBy::Mouse && !Typing())
        Finish();
    return Outcome::Stay;
}

void MarkupSession::MarkAdded() {
    if (marked_ && marked_->IsHeld())
        marked_->Added(document_);
}

void MarkupSession::StartAt(PixelPoint bandPoint, DrawnBy by) {
    // The marked picture is made as the first mark begins: a capture never marked pays nothing
    // for it.
    if (snapshot_ && !KeepsMarkedPicture()) {
        if (!marked_)
            marked_.emplace(Canvas());
        if (marked_->Start(snapshot_, band_) && document_.Count() > 0)
            marked_->Rebuild(document_);
    }
    Mark mark = StartMark(tool_, styles_.Of(tool_), monitor_.dpi, bandPoint);
    if (tool_ == MarkTool::Step) {
        // Placed at once: the document numbers it.
        if (document_.Add(std::move(mark))) {
            MarkAdded();
            RepaintChange(nullptr, &document_.At(document_.Count() - 1));
        }
        return;
    }
    drawing_ = std::move(mark);
    drawnBy_ = by;
    if (Typing())
        RepaintCaret();
    else
        RepaintChange(nullptr, &*drawing_);
}

void MarkupSession::Finish() {
    if (!drawing_)
        return;
    RepaintCaret();
    Mark done = std::move(*drawing_);
    drawing_.reset();
    // Drawn as it was while in progress; a mark that shows nothing goes from the screen.
    const Mark shown = done;
    if (!document_.Add(std::move(done))) {
        RepaintChange(&shown, nullptr);
        return;
    }
    MarkAdded();
    if (IsRedaction(shown.tool)) {
        RepaintChange(nullptr, &shown);
        RepaintMosaicsNear(shown);
    }
}

void MarkupSession::DropInProgress() {
    if (!drawing_)
        return;
    RepaintCaret();
    const Mark gone = std::move(*drawing_);
    // Emptied before the repaint, so that a paint no longer finds the mark.
    drawing_.reset();
    RepaintChange(&gone, nullptr);
}

// Choosing the tool already in use leaves an open mark alone; a different one commits it first.
void MarkupSession::ChooseTool(MarkTool tool) {
    if (tool == tool_)
        return;
    Finish();
    tool_ = tool;
    RepaintToolbar();
}

// Colour and size are kept per tool. A mark in progress keeps the style it was started with; the
// change shows from the next mark on.
void MarkupSession::ChooseColor(std::size_t index) {
    MarkStyle style = styles_.Of(tool_);
    if (style.colorIndex == index)
        return;
    style.colorIndex = index;
    styles_.Set(tool_, style);
    StoreStyles();
    RepaintToolbar();
}

void MarkupSession::ChangeSize(int direction) {
    MarkStyle style = styles_.Of(tool_);
    const int next = NextMarkSize(tool_, style.size, direction);
    // An unchanged size means there is no further step that way, so nothing is stored.
    if (next == style.size)
        return;
    style.size = next;
    styles_.Set(tool_, style);
    StoreStyles();
}

void MarkupSession::StoreStyles() {
    settings_.Set(kMarkStylesSetting, styles_.Text());
}

void MarkupSession::Undo() {
    Finish();
    if (const Mark* undone = document_.Undo()) {
        const Mark gone = *undone;
        // Drawn again from the band's pixels: a mark cannot be taken out of the picture.
        if (KeepsMarkedPicture())
            marked_->Rebuild(document_);
        RepaintChange(&gone, nullptr);
        RepaintMosaicsNear(gone);
    }
}

void MarkupSession::Redo() {
    Finish();
    if (const Mark* redone = document_.Redo()) {
        MarkAdded();
        RepaintChange(nullptr, redone);
        RepaintMosaicsNear(*redone);
    }
}

// Call only while typing, as drawing_ is read unchecked. The outcome is always Stay: Escape and
// Enter here end the text, not the markup.
MarkupSession::Outcome MarkupSession::TypingKey(WPARAM key, bool shift) {
    switch (key) {
    case VK_ESCAPE:
        // Only the text being typed goes.
        DropInProgress();
        break;
    case VK_RETURN: {
        if (!shift) {
            Finish();
            break;
        }
        const Mark before = *drawing_;
        RepaintCaret();
        if (NewLineInText(*drawing_))
            RepaintChange(&before, &*drawing_);
        RepaintCaret();
        break;
    }
    case VK_BACK: {
        const Mark before = *drawing_;
        RepaintCaret();
        if (EraseLastCharacter(*drawing_))
            RepaintChange(&before, &*drawing_);
        RepaintCaret();
        break;
    }
    default:
        // Characters come as WM_CHAR; no other key means anything while typing.
        break;
    }
    return Outcome::Stay;
}

// The order decides who gets a key: open text takes every key, so digits and letters choose
// nothing while typing; then Ctrl takes its own, and only plain keys reach the rest.
MarkupSession::Outcome MarkupSession::KeyDown(WPARAM key, bool shift, bool ctrl, bool repeat) {
    if (Typing())
        return TypingKey(key, shift);
    if (ctrl) {
        if (key == 'Z' && !shift)
            Undo();
        else if (key == 'Y' || (key == 'Z' && shift))
            Redo();
        return Outcome::Stay;
    }
    switch (key) {
    case VK_ESCAPE:
        return Outcome::Cancel;
    case VK_RETURN:
        // A held Enter repeats; only its first press delivers.
        if (repeat)
            return Outcome::Stay;
        // The open mark joins the document before the caller is told to deliver.
        Finish();
        return Outcome::Deliver;
    case VK_SPACE:
        if (repeat)
            return Outcome::Stay;
        // Space works as a pair: the first press starts a shape at the last known pointer
        // position, the next one ends it.
        if (drawing_)
            Finish();
        else
            StartAt(ToBand(pointer_), DrawnBy::Keys);
        return Outcome::Stay;
    default:
        break;
    }
    // Digit key codes equal their characters, so '1' gives palette index 0 and '8' gives 7.
    if (key >= '1' && key <= '8') {
        ChooseColor(static_cast<std::size_t>(key - '1'));
        return Outcome::Stay;
    }
    // Unlike a toolbar click, a letter is ignored while a shape is being drawn.
    if (key >= 'A' && key <= 'Z') {
        if (const std::optional<MarkTool> tool = ToolForLetter(static_cast<wchar_t>(key)))
            if (!drawing_)
                ChooseTool(*tool);
    }
    return Outcome::Stay;
}

MarkupSession::Outcome MarkupSession::Character(wchar_t unit) {
    if (!Typing()) {
        // The size keys by the character they type, wherever a keyboard layout puts them.
        if (unit == L'[')
            ChangeSize(-1);
        else if (unit == L']')
            ChangeSize(+1);
        return Outcome::Stay;
    }
    const Mark before = *drawing_;
    RepaintCaret();
    if (TypeIntoText(*drawing_, unit))
        RepaintChange(&before, &*drawing_);
    RepaintCaret();
    return Outcome::Stay;
}

// Three notches up are three single size steps; past the last size the remaining steps change
// nothing.
MarkupSession::Outcome MarkupSession::Wheel(int notches) {
    for (int i = 0; i < std::abs(notches); ++i)
        ChangeSize(notches > 0 ? +1 : -1);
    return Outcome::Stay;
}

void MarkupSession::Paint(HDC target, HDC snapshot, std::span<const PixelRect> dirty) {
    if (!active_ || dirty.empty())
        return;
    // Outside the band: the snapshot at half its light.
    std::vector<PixelRect> outside;
    std::vector<PixelRect> onBand;
    bool onToolbar = false;
    for (const PixelRect& r : dirty) {
        const std::vector<PixelRect> parts = Outside(r, band_);
        outside.insert(outside.end(), parts.begin(), parts.end());
        if (const PixelRect inside = Intersect(r, band_); !inside.IsEmpty())
            onBand.push_back(inside);
        onToolbar = onToolbar || !Intersect(r, toolbar_.box).IsEmpty();
    }
    // Only the caret and the toolbar change the DC's colours, font and alignment; the copies do
    // not. A mark dragged over the band repaints without them, and each call on a window's DC is a
    // few microseconds under Wine.
    const bool keepsState = onToolbar || (Typing() && !onBand.empty());
    const int saved = keepsState ? ::SaveDC(target) : 0;
    if (!outside.empty() && !dimDC_) {
        dimDC_.reset(::CreateCompatibleDC(target));
        dimBitmap_.reset(::CreateCompatibleBitmap(target, 1, 1));
        if (dimDC_ && dimBitmap_) {
            dimSelected_.emplace(dimDC_.get(), dimBitmap_.get());
            ::PatBlt(dimDC_.get(), 0, 0, 1, 1, BLACKNESS);
        }
    }
    for (const PixelRect& r : outside) {
        ::BitBlt(target, r.left, r.top, r.Width(), r.Height(), snapshot, r.left, r.top, SRCCOPY);
        if (dimDC_) {
            const BLENDFUNCTION half{AC_SRC_OVER, 0, kDimAlpha, 0};
            ::GdiAlphaBlend(target, r.left, r.top, r.Width(), r.Height(), dimDC_.get(), 0, 0, 1, 1, half);
        }
    }
    // The band: its pixels and the marks, drawn by the canvas.
    if (!onBand.empty()) {
        const bool drawn = KeepsMarkedPicture()
                               ? marked_->Paint(target, onBand, document_, InProgress())
                               : Canvas().DrawLive(target, snapshot, onBand, {band_.left, band_.top},
                                                   document_, InProgress());
        if (!drawn)
            for (const PixelRect& r : onBand)
                ::BitBlt(target, r.left, r.top, r.Width(), r.Height(), snapshot, r.left, r.top, SRCCOPY);
        if (Typing()) {
            // Drawn whole: the paint's own clipping keeps it to what is repainted.
            const PixelRect caret =
                Intersect(Offset(Canvas().TextCaret(*drawing_), {band_.left, band_.top}), band_);
            if (!caret.IsEmpty())
                FillColor(target, caret, ToColorRef(drawing_->color));
        }
    }
    // The toolbar, over the dimmed screen; the paint's clipping keeps it to what is repainted.
    if (onToolbar) {
        const int height = ScaleAidLength(kLetterHeight, monitor_.dpi);
        if (!font_ || fontHeight_ != height) {
            fontHeight_ = height;
            font_.reset(::CreateFontW(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
        }
        FillColor(target, toolbar_.box, kBarFace);
        if (font_)
            ::SelectObject(target, font_.get());
        ::SetTextAlign(target, TA_CENTER | TA_TOP);
        const int line = std::max(1, toolbar_.metrics.pad / 2);
        const std::size_t chosenColor = styles_.Of(tool_).colorIndex;
        for (const ToolbarButton& b : toolbar_.buttons) {
            if (b.tool) {
                const bool chosen = *b.tool == tool_;
                const COLORREF face = chosen ? kBarChosen : kBarFace;
                FillColor(target, b.box, face);
                ::SetTextColor(target, chosen ? kBarFace : kBarLetter);
                const wchar_t letter = ToolLetter(*b.tool);
                const RECT rect{b.box.left, b.box.top, b.box.right, b.box.bottom};
                const int y = b.box.top + (b.box.Height() - height) / 2 - line;
                ::ExtTextOutW(target, (b.box.left + b.box.right) / 2, y, ETO_CLIPPED, &rect, &letter, 1,
                              nullptr);
                if (!chosen)
                    FrameColor(target, b.box, 1, RGB(90, 90, 90));
            } else {
                FillColor(target, b.box, ToColorRef(kMarkPalette[b.colorIndex]));
                FrameColor(target, b.box, b.colorIndex == chosenColor ? 2 * line : 1,
                           b.colorIndex == chosenColor ? kBarChosen : RGB(90, 90, 90));
            }
        }
    }
    if (saved)
        ::RestoreDC(target, saved);
}

bool MarkupSession::TakeMarked(DibSection& picture) {
    Finish();
    return marked_ && marked_->Take(picture);
}

// Finishes first, so a mark still open reaches the picture too. With no marks the picture is left
// untouched and counts as success.
bool MarkupSession::Flatten(DibSection& picture) {
    Finish();
    if (document_.Count() == 0)
        return true;
    return Canvas().Flatten(picture, document_);
}

} // namespace tarnwick
