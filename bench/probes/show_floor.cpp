// The floor under "tray press to overlay first painted" that the overlay's design allows: the window
// is made once and waits hidden between captures, so each capture must copy the screen into a new
// bitmap, show the window and paint it. Each sample does exactly that with a full-screen window of
// the overlay's kind: a fresh screen-compatible bitmap, one BitBlt of the virtual screen into it,
// the window shown at the top of the topmost windows without activation (as the overlay is), and
// one WM_PAINT of the bitmap into it (UpdateWindow), timed to the end of that paint. The window is
// hidden again after each sample, outside the timing.
//
// Unlike capture_floor.exe, whose window is shown once and keeps its surface, this floor pays what
// a show costs: under Wine (winex11) a hidden window loses its surface, and the next show makes a
// new one, which the first paint then writes into for the first time.
//
// Samples may idle first and keep their bitmaps ("cold"), for the reasons capture_floor.cpp gives.
//
//   show_floor.exe <result file> [samples [idle ms [cold]]]
#include <windows.h>

#include <vector>

#include "floor_window.h"
#include "platform/handles.h"
#include "probe_common.h"

namespace {

using namespace tarnwick;

constexpr wchar_t kClassName[] = L"TarnwickShowFloor";
// The overlay's own show: topmost, not activated, not moved or sized.
constexpr UINT kShowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW;

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    auto args = probe::Arguments();
    if (args.empty())
        return 2;
    const long samples = probe::ArgumentOr(args, 1, 15);
    const long idleMs = probe::ArgumentOr(args, 2, 0);
    const bool cold = args.size() > 3 && args[3] == L"cold";
    probe::Results results(args[0]);
    probe::Clock clock;

    const RECT screen = probe::VirtualScreen();
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    probe::FloorWindow window;
    if (!window.Create(instance, kClassName, screen, true))
        return 1;
    probe::Pump();

    std::vector<long long> total, copy, show, paint;
    std::vector<unique_hbitmap> used;
    // One unrecorded round first: the window's first show ever and the first touch of the X
    // server's image path are start-up costs, which the program has paid before its first capture.
    for (long i = -1; i < samples; ++i) {
        probe::Idle(idleMs);
        const long long t0 = clock.NowMicroseconds();
        WindowDC screenDC(::GetDesktopWindow());
        unique_hdc memory(::CreateCompatibleDC(screenDC.get()));
        unique_hbitmap bitmap(::CreateCompatibleBitmap(screenDC.get(), width, height));
        long long t1 = 0, t2 = 0;
        {
            SelectObjectGuard select(memory.get(), bitmap.get());
            ::BitBlt(memory.get(), 0, 0, width, height, screenDC.get(), screen.left, screen.top, SRCCOPY);
            t1 = clock.NowMicroseconds();
            window.Show(memory.get());
            ::SetWindowPos(window.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, kShowFlags);
            t2 = clock.NowMicroseconds();
            const long long before = window.PaintEnded();
            ::UpdateWindow(window.hwnd());
            if (window.PaintEnded() == before)
                return 1; // the show asked for no paint: nothing to time
            window.Show(nullptr);
        }
        const long long t3 = window.PaintEnded();
        ::ShowWindow(window.hwnd(), SW_HIDE);
        if (i >= 0) {
            total.push_back(t3 - t0);
            copy.push_back(t1 - t0);
            show.push_back(t2 - t1);
            paint.push_back(t3 - t2);
        }
        if (cold)
            used.push_back(std::move(bitmap));
        probe::Pump();
    }

    results.Add("width", width);
    results.Add("height", height);
    results.Add("samples", samples);
    results.Add("idle_ms", idleMs);
    results.Add("cold", cold);
    results.AddSamples("floor_us", total);
    results.AddSamples("copy_us", copy);
    results.AddSamples("show_us", show);
    results.AddSamples("paint_us", paint);
    return results.Write() ? 0 : 1;
}
