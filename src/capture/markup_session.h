#pragma once
// MarkupSession: the marking of one band before it is delivered, inside the capture overlay. The
// overlay enters it at a release with Ctrl held (or at every release, with "Mark Up Before
// Delivering" ticked), hands it the window's input and paint while it lasts, and asks it for the
// flattened picture at the delivery; the rest is the session's own.
//
// While it lasts the band stays where it was released. The screen outside the band is dimmed, so
// the picture's edges read at a glance: the whole window is repainted once as it begins, and from
// then on only what changed (the marks drawn, undone or redone, the toolbar) is repainted. A toolbar
// beside the band (core/markup_toolbar.h) shows a button per tool and the palette's colours.
//
// Input (the keys as most capture tools have them):
//   R E A L P M T N X B   choose a tool; 1 to 8 its colour; the wheel, [ and ] its size
//   a left drag           draws a shape or a stroke; a click places a text's caret or a step
//   Space                 the keyboard's press and release at the pointer (the arrow keys, which the
//                         overlay handles, move the pointer between them); places a text or a step
//   Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z   undo and redo
//   Enter                 delivers; Esc cancels the whole capture
// While a text is typed: characters (WM_CHAR), Backspace, Shift+Enter a new line; Enter or a click
// elsewhere ends the text, Esc drops it alone. Any other key does nothing.
//
// Every tool's colour and size is stored for the user (kMarkStylesSetting) as soon as it changes.
// The marks themselves are kept nowhere: End drops them, and the band's marked picture with them.
//
// From the first mark on, the session keeps the band's picture with the finished marks drawn into
// it (capture/marked_band.h): each mark is drawn there once, when it is finished, the live view
// copies from it and draws only the mark in progress, and the delivery takes it as it is.
#include <windows.h>

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "capture/marked_band.h"
#include "capture/markup_canvas.h"
#include "core/desktop_geometry.h"
#include "core/markup.h"
#include "core/markup_toolbar.h"
#include "platform/handles.h"

namespace tarnwick {

class DibSection;
class UserSettings;
struct OutputOptions;

class MarkupSession {
  public:
    // What the overlay does after an input.
    enum class Outcome {
        Stay,    // the session goes on
        Deliver, // deliver the band, marked, in the current mode
        Cancel,  // end the capture, nothing delivered
    };
    // Asked to repaint rectangles of the window (client pixels), all those of one change at once.
    using Repaint = std::function<void(std::span<const PixelRect>)>;

    // `settings` keeps the tools' styles; `options` says whether every release marks up.
    MarkupSession(UserSettings& settings, const OutputOptions& options);
    ~MarkupSession();
    MarkupSession(const MarkupSession&) = delete;
    MarkupSession& operator=(const MarkupSession&) = delete;

    // Whether a release (or the keyboard's second corner) enters markup instead of delivering.
    bool WantedAtRelease(bool ctrlHeld) const;

    // Begins on the band `band` (client pixels, inside the window), on `monitor` (client pixels and
    // its DPI: the toolbar's size and the marks' default sizes follow it), with the pointer at
    // `pointer`. Asks for the whole window once: the dimming. `snapshot` shows the screen as the
    // window does (one client pixel a snapshot pixel) until End; the marked picture is cut from it.
    // Without one the marks are drawn at the delivery and the live view draws them all each time.
    // With `hwnd` (the window itself, whose client pixels these are), the change a drag makes is
    // painted into the window at once, through a DC clipped to it, and traced as the move's
    // repaint (kPointerMoveRepainted): under Wine the invalidation of a dragged line's many
    // rectangles and the WM_PAINT's beginning are trips to its server that cost more than the
    // paint itself. Without one (or when no DC can be had) every change is asked of `repaint`.
    void Begin(const PixelRect& band, const PixelRect& window, const DisplayMonitor& monitor,
               PixelPoint pointer, Repaint repaint, HDC snapshot = nullptr, HWND hwnd = nullptr);
    // Drops every mark and the toolbar; nothing is kept.
    void End();
    bool IsActive() const { return active_; }

    Outcome LeftDown(PixelPoint at);
    // `leftHeld`: the left button is down (a drag).
    Outcome PointerMoved(PixelPoint at, bool leftHeld);
    Outcome LeftUp(PixelPoint at);
    Outcome KeyDown(WPARAM key, bool shift, bool ctrl, bool repeat);
    Outcome Character(wchar_t unit);
    // Wheel notches: positive away from the user (larger).
    Outcome Wheel(int notches);

    // Paints the rectangles of `dirty` (client pixels; the update region's, so a long thin change
    // repaints no more than it covers): the snapshot, dimmed outside the band, the marks on the
    // band and the toolbar.
    void Paint(HDC target, HDC snapshot, std::span<const PixelRect> dirty);
    // The band's picture with every mark in it (the mark in progress finished first), moved into
    // `picture`; false, with nothing moved, when no marked picture is kept (then Flatten marks the
    // cut-out). The session keeps none afterwards.
    bool TakeMarked(DibSection& picture);
    // Every mark drawn into the band's cut-out (the picture every output is made from). False when
    // the canvas could not mark it (it has traced why; redactions are filled regardless).
    bool Flatten(DibSection& picture);
    // Whether the band's marked picture is kept (from the first mark to the delivery or End).
    bool KeepsMarkedPicture() const { return marked_ && marked_->IsHeld(); }

    // What the tests and the overlay look at.
    const MarkupDocument& Document() const { return document_; }
    const MarkupToolbar& Toolbar() const { return toolbar_; }
    const PixelRect& Band() const { return band_; }
    MarkTool Tool() const { return tool_; }
    const MarkStyles& Styles() const { return styles_; }
    // The mark being drawn or typed, if any (band pixels).
    const Mark* InProgress() const { return drawing_ ? &*drawing_ : nullptr; }
    bool Typing() const { return drawing_ && drawing_->tool == MarkTool::Text; }

  private:
    enum class DrawnBy { Mouse, Keys };

    PixelPoint ToBand(PixelPoint client) const { return {client.x - band_.left, client.y - band_.top}; }
    PixelRect BandRect() const { return {0, 0, band_.Width(), band_.Height()}; }
    void RepaintRect(const PixelRect& client);
    void RepaintBandRects(const std::vector<PixelRect>& bandRects);
    // `atOnce`: painted into the window now where it can be (a drag's change), else asked for.
    void RepaintChange(const Mark* before, const Mark* after, bool atOnce = false);
    // The band rectangles (client pixels) painted into the window now; false when no DC was had.
    bool PaintAtOnce(const std::vector<PixelRect>& client);
    // A redaction that came or went changes the cells of the mosaics whose ring it reaches.
    void RepaintMosaicsNear(const Mark& redaction);
    void RepaintToolbar();
    void RepaintCaret();

    // Starts a mark of the tool at the point (band pixels): a step is placed at once, a text starts
    // typing, a shape or stroke starts drawing.
    void StartAt(PixelPoint bandPoint, DrawnBy by);
    // The mark being drawn goes into the document (or is dropped when it shows nothing).
    void Finish();
    void DropInProgress();
    void ChooseTool(MarkTool tool);
    void ChooseColor(std::size_t index);
    void ChangeSize(int direction);
    void StoreStyles();
    void Undo();
    void Redo();
    Outcome TypingKey(WPARAM key, bool shift);

    UserSettings& settings_;
    const OutputOptions& options_;
    // Made at the first markup: the drawing layer loads on its first draw.
    std::optional<MarkupCanvas> canvas_;
    MarkupCanvas& Canvas();
    // The band with its finished marks, from the first mark on.
    std::optional<MarkedBand> marked_;
    HDC snapshot_ = nullptr;
    HWND hwnd_ = nullptr;
    // A mark was added to the document (or redone): it goes into the marked picture.
    void MarkAdded();

    bool active_ = false;
    Repaint repaint_;
    PixelRect band_{};
    PixelRect window_{};
    DisplayMonitor monitor_{};
    PixelPoint pointer_{};
    MarkupToolbar toolbar_;
    MarkStyles styles_;
    MarkTool tool_ = MarkTool::Rectangle;
    MarkupDocument document_;
    std::optional<Mark> drawing_;
    DrawnBy drawnBy_ = DrawnBy::Mouse;

    // The toolbar's letters; made at the first paint at the toolbar's size.
    unique_hfont font_;
    int fontHeight_ = 0;
    // One black pixel the dimming is stretched from.
    unique_hdc dimDC_;
    unique_hbitmap dimBitmap_;
    std::optional<SelectObjectGuard> dimSelected_;
};

} // namespace tarnwick
