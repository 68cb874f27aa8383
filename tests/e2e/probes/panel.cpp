// A program with a plain window of a known place and size and one child control inside it, for the
// cases that point at a window; a right click on it opens a popup menu of its own, for the cases
// that capture another program's menu.
//
//   panel.exe X Y WIDTH HEIGHT [MENU_FLAG_FILE]
//
// The window is borderless (its rectangle is exactly X, Y, WIDTH, HEIGHT) and solid orange; the
// child fills the middle half (from WIDTH/4, HEIGHT/4, WIDTH/2 by HEIGHT/2) in solid navy. A right
// click opens a menu of two items at the pointer and writes "open" to MENU_FLAG_FILE once it shows.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr COLORREF kPanel = RGB(255, 140, 0);
constexpr COLORREF kControl = RGB(20, 30, 120);
const wchar_t* g_menuFlag = nullptr;

void Fill(HWND hwnd, HDC dc, COLORREF colour) {
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) {
        Fill(hwnd, reinterpret_cast<HDC>(wParam), kControl);
        return 1;
    }
    if (msg == WM_RBUTTONUP) {
        // The parent's menu, wherever on the panel the click was.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(hwnd, GetParent(hwnd), &p, 1);
        return SendMessageW(GetParent(hwnd), msg, wParam, MAKELPARAM(p.x, p.y));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        Fill(hwnd, reinterpret_cast<HDC>(wParam), kPanel);
        return 1;
    case WM_RBUTTONUP: {
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(hwnd, &p);
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, L"Probe Item One");
        AppendMenuW(menu, MF_STRING, 2, L"Probe Item Two");
        SetForegroundWindow(hwnd);
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y, 0, hwnd, nullptr);
        PostMessageW(hwnd, WM_NULL, 0, 0);
        DestroyMenu(menu);
        return 0;
    }
    case WM_ENTERIDLE:
        // The menu is on the screen and waiting: say so once.
        if (wParam == MSGF_MENU && g_menuFlag) {
            if (FILE* f = _wfopen(g_menuFlag, L"w")) {
                std::fputs("open", f);
                std::fclose(f);
            }
            g_menuFlag = nullptr;
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 && argc != 6) {
        std::fputs("usage: panel X Y WIDTH HEIGHT [MENU_FLAG_FILE]\n", stderr);
        return 2;
    }
    const int x = std::wcstol(argv[1], nullptr, 10), y = std::wcstol(argv[2], nullptr, 10);
    const int w = std::wcstol(argv[3], nullptr, 10), h = std::wcstol(argv[4], nullptr, 10);
    if (argc == 6)
        g_menuFlag = argv[5];
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW panel{};
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = instance;
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.lpszClassName = L"PanelProbe";
    WNDCLASSW control = panel;
    control.lpfnWndProc = ControlProc;
    control.lpszClassName = L"PanelProbeControl";
    if (!RegisterClassW(&panel) || !RegisterClassW(&control))
        return 1;
    HWND hwnd = CreateWindowExW(0, panel.lpszClassName, L"Panel probe", WS_POPUP | WS_CLIPCHILDREN, x, y, w,
                                h, nullptr, nullptr, instance, nullptr);
    if (!hwnd || !CreateWindowExW(0, control.lpszClassName, L"", WS_CHILD | WS_VISIBLE, w / 4, h / 4, w / 2,
                                  h / 2, hwnd, nullptr, instance, nullptr))
        return 1;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
