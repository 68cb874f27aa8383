// The floor under "pointer move to repainted": for each step of a drag, one paint of exactly the
// rectangles that step changes (the band's old and new edges, the size label's old and new box, the
// magnifier's old and new square), copied from a snapshot into an already shown full-screen window
// of the overlay's kind through WM_PAINT. Nothing is drawn over the copy: the aids themselves, the
// layout and the event handling are what the program adds above this floor. The paint comes the
// way the overlay's does during a drag, from the message queue (PeekMessage, DispatchMessage), and
// is timed from the first invalidation to the end of WM_PAINT, where the overlay traces
// "pointer move repainted". (UpdateWindow would also make Wine hand the pixels to the X server
// before returning, which the overlay's own paint leaves to the message loop after it.)
//
// The rectangles come from the same geometry the overlay uses (core/selection_rect.h,
// core/overlay_aids.h, and the painter's label metrics), for the drag the bench makes: a press at
// the first point, then `steps` moves in equal parts of the way to the second point.
//
//   repaint_floor.exe <result file> <x0> <y0> <x1> <y1> <steps> [passes]
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture/overlay_painter.h"
#include "core/overlay_aids.h"
#include "core/selection_rect.h"
#include "floor_window.h"
#include "platform/handles.h"
#include "platform/window.h"
#include "probe_common.h"

namespace {

using namespace tarnwick;

constexpr wchar_t kClassName[] = L"TarnwickRepaintFloor";

long Coordinate(const std::vector<std::wstring>& args, std::size_t index) {
    return index < args.size() ? std::wcstol(args[index].c_str(), nullptr, 10) : 0;
}

// The aids' places for a band and a pointer, as the overlay lays them out (CaptureOverlay::LayOutAids).
AidsFrame FrameOf(const OverlayPainter& painter, const SelectionRect& s, PixelPoint pointer,
                  const PixelRect& client) {
    AidsFrame frame;
    frame.pointer = pointer;
    if (s.bandVisible) {
        const int left = static_cast<int>(std::lround(s.bandLeft));
        const int top = static_cast<int>(std::lround(s.bandTop));
        const PixelRect outline{left, top, left + static_cast<int>(std::lround(s.bandWidth)),
                                top + static_cast<int>(std::lround(s.bandHeight))};
        if (!outline.IsEmpty()) {
            frame.outline = outline;
            const PixelPoint size = painter.LabelSize(SizeLabelText(outline.Width(), outline.Height()));
            frame.label = PlaceSizeLabel(outline, size.x, size.y, client);
        }
    }
    frame.magnifier = PlaceMagnifier(pointer, painter.InfoHeight(), client).box;
    return frame;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    auto args = probe::Arguments();
    if (args.size() < 6)
        return 2;
    probe::Results results(args[0]);
    const PixelPoint from{static_cast<int>(Coordinate(args, 1)), static_cast<int>(Coordinate(args, 2))};
    const PixelPoint to{static_cast<int>(Coordinate(args, 3)), static_cast<int>(Coordinate(args, 4))};
    const long steps = probe::ArgumentOr(args, 5, 8);
    const long passes = probe::ArgumentOr(args, 6, 1);
    probe::Clock clock;

    const RECT screen = probe::VirtualScreen();
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    const PixelRect client{0, 0, width, height};
    probe::FloorWindow window;
    if (!window.Create(instance, kClassName, screen))
        return 1;
    ::UpdateWindow(window.hwnd());
    probe::Pump();

    // The snapshot the paints copy from, taken once: a drag repaints from memory already in use.
    WindowDC screenDC(::GetDesktopWindow());
    unique_hdc memory(::CreateCompatibleDC(screenDC.get()));
    unique_hbitmap bitmap(::CreateCompatibleBitmap(screenDC.get(), width, height));
    if (!memory || !bitmap)
        return 1;
    SelectObjectGuard select(memory.get(), bitmap.get());
    ::BitBlt(memory.get(), 0, 0, width, height, screenDC.get(), screen.left, screen.top, SRCCOPY);
    window.Show(memory.get());
    ::InvalidateRect(window.hwnd(), nullptr, FALSE);
    ::UpdateWindow(window.hwnd());
    probe::Pump();

    const OverlayPainter painter;
    std::vector<long long> paint, rects;
    for (long pass = 0; pass < passes; ++pass) {
        SelectionRect selection;
        selection.Reset();
        AidsFrame last = FrameOf(painter, selection, from, client);
        selection.Press(kButtonLeft, static_cast<float>(from.x), static_cast<float>(from.y));
        for (long k = 1; k <= steps; ++k) {
            // The same integer steps the bench driver moves the pointer by.
            const PixelPoint at{from.x + static_cast<int>((to.x - from.x) * k / steps),
                                from.y + static_cast<int>((to.y - from.y) * k / steps)};
            selection.Move(kButtonLeft, static_cast<float>(at.x), static_cast<float>(at.y));
            const AidsFrame next = FrameOf(painter, selection, at, client);
            const std::vector<PixelRect> dirty = DirtyRects(last, next);
            last = next;
            probe::Pump();
            const long long t0 = clock.NowMicroseconds();
            // In one call, as the overlay invalidates a move's rectangles.
            InvalidateRects(window.hwnd(), dirty);
            const long long before = window.PaintEnded();
            probe::Pump();
            if (!dirty.empty()) {
                if (window.PaintEnded() == before)
                    return 1; // the queue held no paint: nothing to time
                paint.push_back(window.PaintEnded() - t0);
                rects.push_back(static_cast<long long>(dirty.size()));
            }
        }
    }
    window.Show(nullptr);

    results.Add("width", width);
    results.Add("height", height);
    results.Add("steps", steps);
    results.Add("passes", passes);
    results.AddSamples("floor_us", paint);
    results.AddSamples("rects", rects);
    return results.Write() ? 0 : 1;
}
