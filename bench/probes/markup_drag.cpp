// Pointer move to repainted while an arrow is dragged across a marked band: a full-screen window of
// the overlay's kind shows a snapshot with 50 marks on it (the band is the whole screen), and an
// arrow is dragged from near one corner to near the other in `steps` equal moves. The marks are in
// the band's kept picture (MarkedBand, drawn in one by one as the session draws each finished mark).
// Each move repaints exactly what MarkupCanvas::ChangedCover names (the old arrow's and the new
// one's pieces) as the markup session repaints a drag: at once, through a DC of the window clipped
// to those rectangles, handed to MarkedBand::Paint; timed from the cover's asking to the DC given
// back, where the session traces the move as repainted. With `invalidated` set, the way every
// other change goes: the rectangles invalidated in one call as the overlay makes it, and the
// window's WM_PAINT handing its update region's rectangles to MarkedBand::Paint; timed from the
// first invalidation to the end of that WM_PAINT, the way repaint_floor.exe times the overlay's own
// pointer move, which the bench runs in the same world.
//
//   markup_drag.exe <result file> [steps] [passes] [variant] [invalidated]
#include <windows.h>

#include <vector>

#include "capture/marked_band.h"
#include "capture/markup_canvas.h"
#include "floor_window.h"
#include "markup_scene.h"
#include "platform/handles.h"
#include "platform/window.h"
#include "probe_common.h"

namespace {

using namespace tarnwick;

constexpr wchar_t kClassName[] = L"TarnwickMarkupDrag";

// The markup's live view in a window: its WM_PAINT draws the update region's rectangles.
class MarkedWindow final : public Window {
  public:
    bool Create(HINSTANCE instance, RECT screen) {
        if (!RegisterWindowClass(instance, kClassName, 0, ::LoadCursorW(nullptr, IDC_CROSS), nullptr,
                                 nullptr))
            return false;
        return CreateWindowObject(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"markup drag",
                                  WS_POPUP | WS_VISIBLE, screen.left, screen.top, screen.right - screen.left,
                                  screen.bottom - screen.top, nullptr, nullptr, instance);
    }
    // The band's picture, kept marked from the snapshot, as the session keeps it.
    bool Show(HDC snapshot, const MarkupDocument& marks, const Mark* inProgress) {
        document_ = MarkupDocument(marks.Band().Width(), marks.Band().Height());
        inProgress_ = inProgress;
        if (!band_.Start(snapshot, marks.Band()))
            return false;
        for (const Mark& mark : marks)
            if (!document_.Add(mark) || !band_.Added(document_))
                return false;
        return true;
    }
    // What a move of the mark being drawn repaints, as the overlay asks the canvas for it.
    void ChangedCover(const Mark* before, const Mark* after, const PixelRect& band,
                      std::vector<PixelRect>& out) {
        canvas_.ChangedCover(before, after, band, out);
    }
    // The drag's change painted into the window there and then, as the session paints it. False
    // when no DC could be had or the paint failed.
    bool PaintAtOnce(const std::vector<PixelRect>& rects) {
        std::vector<RECT> list;
        list.reserve(rects.size());
        for (const PixelRect& r : rects)
            list.push_back({r.left, r.top, r.right, r.bottom});
        unique_hrgn region = RegionOfRects(list);
        if (!region)
            return false;
        HDC dc = ::GetDCEx(hwnd(), region.get(), DCX_CACHE | DCX_CLIPSIBLINGS | DCX_INTERSECTRGN);
        if (!dc)
            return false;
        static_cast<void>(region.release()); // the system's now, deleted with the DC
        drawStarted_ = clock_.NowMicroseconds();
        const bool painted = band_.Paint(dc, rects, document_, inProgress_);
        drawEnded_ = clock_.NowMicroseconds();
        ::ReleaseDC(hwnd(), dc);
        rectangles_ = static_cast<long long>(rects.size());
        return painted;
    }
    long long PaintEnded() const { return paintEnded_; }
    long long PaintStarted() const { return paintStarted_; }
    long long DrawTime() const { return drawEnded_ - drawStarted_; }
    long long DrawStarted() const { return drawStarted_; }
    long long DrawEnded() const { return drawEnded_; }
    long long BeforeDraw() const { return drawStarted_ - paintStarted_; }
    long long AfterDraw() const { return paintEnded_ - drawEnded_; }
    long long Rectangles() const { return rectangles_; }
    bool Failed() const { return failed_; }

  private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_PAINT: {
            paintStarted_ = clock_.NowMicroseconds();
            std::vector<PixelRect> dirty;
            {
                PaintDC paint(hwnd());
                dirty = PaintRects(hwnd(), paint.get());
                drawStarted_ = clock_.NowMicroseconds();
                if (band_.IsHeld())
                    failed_ = !band_.Paint(paint.get(), dirty, document_, inProgress_) || failed_;
                drawEnded_ = clock_.NowMicroseconds();
            }
            rectangles_ = static_cast<long long>(dirty.size());
            paintEnded_ = clock_.NowMicroseconds();
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return Window::HandleMessage(msg, wParam, lParam);
        }
    }
    MarkupCanvas canvas_;
    MarkedBand band_{canvas_};
    MarkupDocument document_;
    const Mark* inProgress_ = nullptr;
    probe::Clock clock_;
    long long paintEnded_ = 0;
    long long paintStarted_ = 0;
    long long drawStarted_ = 0;
    long long drawEnded_ = 0;
    long long rectangles_ = 0;
    bool failed_ = false;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    auto args = probe::Arguments();
    if (args.empty())
        return 2;
    probe::Results results(args[0]);
    const long steps = probe::ArgumentOr(args, 1, 8);
    const long passes = probe::ArgumentOr(args, 2, 2);
    // 1: no marks on the band, 2: the arrow's pieces repainted but the arrow not drawn (what the
    // copy in and out costs alone).
    const long variant = probe::ArgumentOr(args, 3, 0);
    const bool invalidated = probe::ArgumentOr(args, 4, 0) != 0;
    probe::Clock clock;

    const RECT screen = probe::VirtualScreen();
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    MarkedWindow window;
    if (!window.Create(instance, screen))
        return 1;

    // The snapshot: the pattern, in a memory bitmap as the overlay's is.
    DibSection pattern;
    if (!pattern.Create(width, height))
        return 1;
    probe::PaintPattern(pattern);
    WindowDC screenDC(::GetDesktopWindow());
    unique_hdc memory(::CreateCompatibleDC(screenDC.get()));
    unique_hbitmap bitmap(::CreateCompatibleBitmap(screenDC.get(), width, height));
    if (!memory || !bitmap)
        return 1;
    SelectObjectGuard select(memory.get(), bitmap.get());
    ::BitBlt(memory.get(), 0, 0, width, height, pattern.MemDC(), 0, 0, SRCCOPY);
    pattern.Clear();

    const MarkupDocument marks = probe::BuildScene(
        width, height, 5,
        {MarkTool::Rectangle, MarkTool::Ellipse, MarkTool::Arrow, MarkTool::Line, MarkTool::Pen,
         MarkTool::Marker, MarkTool::Text, MarkTool::Step, MarkTool::Redact, MarkTool::Mosaic});
    const PixelRect band{0, 0, width, height};
    const PixelPoint from{width / 40, height - height / 20};
    const PixelPoint to{width - width / 40, height / 20};
    Mark arrow = StartMark(MarkTool::Arrow, MarkStyles().Of(MarkTool::Arrow), 96, from);
    const MarkupDocument none(width, height);
    if (!window.Show(memory.get(), variant == 0 ? marks : none, variant == 2 ? nullptr : &arrow))
        return 1;
    ::InvalidateRect(window.hwnd(), nullptr, FALSE);
    ::UpdateWindow(window.hwnd());
    probe::Pump();

    std::vector<long long> paint, rects, invalidate, waited, draw, beforeDraw, after;
    std::vector<PixelRect> changed;
    for (long pass = 0; pass < passes; ++pass) {
        arrow = StartMark(MarkTool::Arrow, MarkStyles().Of(MarkTool::Arrow), 96, from);
        for (long k = 1; k <= steps; ++k) {
            const Mark before = arrow;
            DragMarkTo(arrow, {from.x + static_cast<int>((to.x - from.x) * k / steps),
                               from.y + static_cast<int>((to.y - from.y) * k / steps)});
            probe::Pump();
            const long long t0 = clock.NowMicroseconds();
            changed.clear();
            window.ChangedCover(&before, &arrow, band, changed);
            if (!invalidated) {
                const long long asked = clock.NowMicroseconds();
                if (!window.PaintAtOnce(changed))
                    return 1;
                const long long released = clock.NowMicroseconds();
                paint.push_back(released - t0);
                invalidate.push_back(asked - t0); // the cover's asking, for the same column
                waited.push_back(0);
                draw.push_back(window.DrawTime());
                beforeDraw.push_back(window.DrawStarted() - asked);
                after.push_back(released - window.DrawEnded());
                rects.push_back(window.Rectangles());
                // What the window system does with the painted pixels happens at the next wait
                // for a message, as after the session's paint; not timed, as it is not there.
                probe::Pump();
                continue;
            }
            InvalidateRects(window.hwnd(), changed);
            const long long invalidatedAt = clock.NowMicroseconds();
            const long long painted = window.PaintEnded();
            probe::Pump();
            if (window.PaintEnded() == painted || window.Failed())
                return 1;
            paint.push_back(window.PaintEnded() - t0);
            invalidate.push_back(invalidatedAt - t0);
            waited.push_back(window.PaintStarted() - invalidatedAt);
            draw.push_back(window.DrawTime());
            beforeDraw.push_back(window.BeforeDraw());
            after.push_back(window.AfterDraw());
            rects.push_back(window.Rectangles());
        }
    }
    results.Add("width", width);
    results.Add("height", height);
    results.Add("marks", static_cast<long long>(marks.Count()));
    results.AddSamples("drag_us", paint);
    results.AddSamples("rects", rects);
    // Where a move's time goes: the invalidation (painted at once: the cover's asking), the wait for
    // WM_PAINT (none at once), before, in and after the drawing.
    results.AddSamples("invalidate_us", invalidate);
    results.AddSamples("to_paint_us", waited);
    results.AddSamples("draw_us", draw);
    results.AddSamples("before_draw_us", beforeDraw);
    results.AddSamples("after_draw_us", after);
    return results.Write() ? 0 : 1;
}
