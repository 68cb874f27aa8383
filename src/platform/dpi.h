#pragma once
// The pixels per inch a window is drawn at, and what follows from them. The per-monitor calls
// came with Windows 10 (1607), so they are looked up when first needed; before them a process
// has one DPI, the system's, which is what the fallbacks answer.
#include <windows.h>

#include "platform/handles.h"
#include "platform/system_library.h"

namespace tarnwick {

// What every layout of the program is drawn for at 100 %.
inline constexpr UINT kBaseDpi = 96;

inline UINT SystemDpi() {
    WindowDC screen(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

// The DPI of the monitor a per-monitor-aware window is on (the system's for any other).
inline UINT WindowDpi(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto forWindow = SystemProc<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    const UINT dpi = forWindow && hwnd ? forWindow(hwnd) : 0;
    return dpi != 0 ? dpi : SystemDpi();
}

// The DPI a per-monitor-aware window is drawn at on that monitor. The call came with Windows 8.1
// (in shcore.dll); before it every monitor has the system's DPI.
inline UINT MonitorDpi(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto forMonitor = SystemProc<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI
    UINT x = 0, y = 0;
    if (forMonitor && monitor && SUCCEEDED(forMonitor(monitor, kEffectiveDpi, &x, &y)) && y != 0)
        return y;
    return SystemDpi();
}

// A length of the 96-DPI layout at `dpi`, rounded to the nearest pixel. Scale edges rather than
// sizes, so neighbouring edges stay neighbours and a far edge lands where the scaled whole ends.
inline int ScaleToDpi(int value, UINT dpi) {
    return ::MulDiv(value, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

// A system metric (SM_CXSMICON, say) as it is at `dpi`.
inline int MetricForDpi(int index, UINT dpi) {
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    static const auto forDpi = SystemProc<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
    if (forDpi)
        return forDpi(index, dpi);
    return ::MulDiv(::GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

// The window rectangle around a client rectangle, with the frame as thick as it is at `dpi`.
inline void AdjustFrameForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
    using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto forDpi = SystemProc<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!forDpi || !forDpi(&rect, style, FALSE, exStyle, dpi))
        ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

} // namespace tarnwick
