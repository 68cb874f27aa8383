// Stands in for Windows' menu fade, which Wine does not draw: after a menu command, Windows lets the
// chosen item fade out in a layered top-level window of class "SysFader" for a fraction of a
// second, and a snapshot taken meanwhile holds it.
//
//   fader.exe READY_FILE MILLISECONDS
//
// Waits for a popup menu (class "#32768") to open and, from then until MILLISECONDS after it has
// closed, shows a visible topmost window of class "SysFader" in solid magenta just left of where
// the menu is. So it is on the screen when the menu's command arrives, as the real fade is. Writes
// READY_FILE once it watches, then handles one menu and ends.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kWidth = 120;
constexpr int kHeight = 90;

LRESULT CALLBACK FaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(kMagenta);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND OpenMenu() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr))
        if (IsWindowVisible(w))
            return w;
    return nullptr;
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: fader READY_FILE MILLISECONDS\n", stderr);
        return 2;
    }
    const DWORD lingerMs = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    WNDCLASSW wc{};
    wc.lpfnWndProc = FaderProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SysFader";
    if (!RegisterClassW(&wc))
        return 1;
    HWND fader = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"SysFader", L"", WS_POPUP, 0, 0, kWidth,
                                 kHeight, nullptr, nullptr, wc.hInstance, nullptr);
    if (!fader)
        return 1;
    if (FILE* f = _wfopen(argv[1], L"wb"))
        std::fclose(f);

    const ULONGLONG giveUp = GetTickCount64() + 5 * 60 * 1000;
    HWND menu = nullptr;
    while (!(menu = OpenMenu()) && GetTickCount64() < giveUp) {
        Pump();
        Sleep(5);
    }
    if (!menu)
        return 1;
    RECT at{};
    GetWindowRect(menu, &at);
    SetWindowPos(fader, HWND_TOPMOST, at.left - kWidth - 20, at.top, kWidth, kHeight,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(fader);
    while (IsWindow(menu) && IsWindowVisible(menu)) {
        Pump();
        Sleep(2);
    }
    const ULONGLONG hideAt = GetTickCount64() + lingerMs;
    while (GetTickCount64() < hideAt) {
        Pump();
        Sleep(2);
    }
    ShowWindow(fader, SW_HIDE);
    Pump();
    DestroyWindow(fader);
    return 0;
}
