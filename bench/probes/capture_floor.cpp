// The floor under "tray press to overlay first painted": the least work any capture of the whole
// virtual screen must do before the user sees the frozen picture. Each sample makes a fresh
// screen-compatible bitmap (a capture never inherits the last one's), copies the virtual screen
// into it, and paints it once into an already shown full-screen window through WM_PAINT, as the
// overlay does. Window creation is left out on purpose: it is a cost of the design, not of the task.
//
// A capture starts from idle (the program waits for the user's press) and copies into memory it has
// not used for seconds. On a virtual machine that gives freed memory back to its host, that first
// touch is far dearer than rewriting memory just freed: a floor taken in a tight loop, recycling
// one bitmap's pages, would charge the program for what any capture pays. So each sample may first
// sleep for the given idle time, and with "cold" each sample's bitmap is kept until the end, so the
// next one is made in memory the process has not touched before.
//
//   capture_floor.exe <result file> [samples [idle ms [cold]]]
#include <windows.h>

#include <vector>

#include "floor_window.h"
#include "platform/handles.h"
#include "probe_common.h"

namespace {

using namespace tarnwick;

constexpr wchar_t kClassName[] = L"TarnwickCaptureFloor";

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
    if (!window.Create(instance, kClassName, screen))
        return 1;
    ::UpdateWindow(window.hwnd());
    probe::Pump();

    std::vector<long long> total, copy, paint;
    std::vector<unique_hbitmap> used;
    // One unrecorded round first: the first touch of the X server's image path and of the code
    // pages is start-up cost, which the program has paid long before its first capture.
    for (long i = -1; i < samples; ++i) {
        probe::Idle(idleMs);
        const long long t0 = clock.NowMicroseconds();
        WindowDC screenDC(::GetDesktopWindow());
        unique_hdc memory(::CreateCompatibleDC(screenDC.get()));
        unique_hbitmap bitmap(::CreateCompatibleBitmap(screenDC.get(), width, height));
        long long t1 = 0;
        {
            SelectObjectGuard select(memory.get(), bitmap.get());
            ::BitBlt(memory.get(), 0, 0, width, height, screenDC.get(), screen.left, screen.top, SRCCOPY);
            t1 = clock.NowMicroseconds();
            window.Show(memory.get());
            ::InvalidateRect(window.hwnd(), nullptr, FALSE);
            ::UpdateWindow(window.hwnd());
            window.Show(nullptr);
        }
        const long long t2 = clock.NowMicroseconds();
        if (i >= 0) {
            total.push_back(t2 - t0);
            copy.push_back(t1 - t0);
            paint.push_back(t2 - t1);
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
    results.AddSamples("paint_us", paint);
    return results.Write() ? 0 : 1;
}
