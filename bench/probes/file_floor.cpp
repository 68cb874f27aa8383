// The floor under "release to file closed" for a selection of the given size: the one copy that
// cuts the selection out of a full-screen bitmap into a DIB section, then WriteJpegFile of those
// pixels at quality 90 into a new file, or WritePngFile when the path ends in ".png". The
// full-screen bitmap is a copy of the screen taken once, so the encoder sees the same kind of
// picture the program encodes in the same run.
//
// With "hide", each sample first hides a shown full-screen window of the overlay's kind, painted
// from that copy, as every capture must take its overlay off the screen before the user sees it
// end: the window is shown and painted before the sample's idle (the user's drag happens over it),
// and the sample is timed from the hide. Under Wine the hide also drops the window's surface and
// makes the windows below repaint the place it leaves, which go on while the cut and the encode run.
//
//   file_floor.exe <result file> <jpeg or png path> [width height [samples [idle ms [cold [hide]]]]]
// A missing or zero size stands for the whole virtual screen. The idle time is slept before each
// sample; with "cold" every sample's section is kept to the end, so each one is made in memory the
// process has not touched before, as the program's is (capture_floor.cpp says why that matters).
#include <windows.h>

#include <vector>

#include "floor_window.h"
#include "imaging/dib_section.h"
#include "imaging/jpeg_writer.h"
#include "imaging/png_writer.h"
#include "platform/handles.h"
#include "probe_common.h"

using namespace tarnwick;

namespace {

constexpr wchar_t kClassName[] = L"TarnwickFileFloor";
// The overlay's own show: topmost, not activated, not moved or sized.
constexpr UINT kShowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW;

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    auto args = probe::Arguments();
    if (args.size() < 2)
        return 2;
    probe::Results results(args[0]);
    const std::wstring jpegPath = args[1];
    const bool png = jpegPath.size() > 4 && _wcsicmp(jpegPath.c_str() + jpegPath.size() - 4, L".png") == 0;
    probe::Clock clock;

    const int screenX = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int screenY = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int screenWidth = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int width = static_cast<int>(probe::ArgumentOr(args, 2, screenWidth));
    const int height = static_cast<int>(probe::ArgumentOr(args, 3, screenHeight));
    const long samples = probe::ArgumentOr(args, 4, 11);
    const long idleMs = probe::ArgumentOr(args, 5, 0);
    const bool cold = args.size() > 6 && args[6] == L"cold";
    const bool hide = args.size() > 7 && args[7] == L"hide";
    if (width > screenWidth || height > screenHeight)
        return 2;

    // The snapshot the selection is cut from, as the overlay holds it: screen-compatible.
    WindowDC screenDC(::GetDesktopWindow());
    unique_hdc snapshotDC(::CreateCompatibleDC(screenDC.get()));
    unique_hbitmap snapshot(::CreateCompatibleBitmap(screenDC.get(), screenWidth, screenHeight));
    SelectObjectGuard selectSnapshot(snapshotDC.get(), snapshot.get());
    ::BitBlt(snapshotDC.get(), 0, 0, screenWidth, screenHeight, screenDC.get(), screenX, screenY, SRCCOPY);

    probe::FloorWindow window;
    if (hide) {
        if (!window.Create(instance, kClassName, probe::VirtualScreen(), true))
            return 1;
        window.Show(snapshotDC.get());
    }

    std::vector<long long> total, hiding, crop, encode;
    std::vector<DibSection> used;
    long long bytes = 0;
    for (long i = -1; i < samples; ++i) {
        ::DeleteFileW(jpegPath.c_str());
        if (hide) {
            ::SetWindowPos(window.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, kShowFlags);
            ::UpdateWindow(window.hwnd());
        }
        probe::Idle(idleMs);
        const long long t0 = clock.NowMicroseconds();
        if (hide)
            ::ShowWindow(window.hwnd(), SW_HIDE);
        const long long hidden = clock.NowMicroseconds();
        DibSection dib;
        if (!dib.Create(width, height))
            return 1;
        ::BitBlt(dib.MemDC(), 0, 0, width, height, snapshotDC.get(), 0, 0, SRCCOPY);
        const long long t1 = clock.NowMicroseconds();
        const bool written = png ? WritePngFile(dib, jpegPath, FileMode::CreateNew) == PngWriteResult::Written
                                 : WriteJpegFile(dib, jpegPath, 90);
        const long long t2 = clock.NowMicroseconds();
        if (!written)
            return 1;
        // The first round warms the encoder's tables and the file system's path; it is not kept.
        if (i >= 0) {
            total.push_back(t2 - t0);
            hiding.push_back(hidden - t0);
            crop.push_back(t1 - hidden);
            encode.push_back(t2 - t1);
        }
        if (cold)
            used.push_back(std::move(dib));
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        if (::GetFileAttributesExW(jpegPath.c_str(), GetFileExInfoStandard, &attributes))
            bytes = attributes.nFileSizeLow;
    }
    ::DeleteFileW(jpegPath.c_str());

    results.Add("width", width);
    results.Add("height", height);
    results.Add("samples", samples);
    results.Add("idle_ms", idleMs);
    results.Add("cold", cold);
    results.Add("hide", hide);
    results.Add("jpeg_bytes", bytes);
    results.AddSamples("floor_us", total);
    results.AddSamples("hide_us", hiding);
    results.AddSamples("crop_us", crop);
    results.AddSamples("encode_us", encode);
    return results.Write() ? 0 : 1;
}
