// Opens many plain top-level windows of another program at once, overlapping in a grid across the
// screen, so the capture bench can time the overlay with a crowded desktop: the overlay lists them
// after its first paint and finds the one under the pointer at every move.
//
//   many_windows.exe COUNT            (ends on WM_CLOSE to any of them, or when the process is ended)
#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kClassName[] = L"TarnwickManyWindows";

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        // A colour of its own for each window, from its place in the grid.
        const LONG_PTR n = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        HBRUSH brush = CreateSolidBrush(RGB((n * 37) % 256, (n * 91) % 256, (n * 53) % 256));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int count = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 200;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassW(&wc))
        return 1;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Twenty to a row, each a little larger than its cell, so neighbours overlap as windows do.
    const int columns = 20;
    const int rows = (count + columns - 1) / columns;
    // Each window a third of a cell larger than its cell, and the last row and column still inside
    // the work area: the taskbar and the tray stay clear.
    const int cellW = (work.right - work.left) * 3 / (3 * columns + 1);
    const int cellH = (work.bottom - work.top) * 3 / (3 * (rows > 0 ? rows : 1) + 1);
    for (int i = 0; i < count; ++i) {
        const int x = work.left + (i % columns) * cellW;
        const int y = work.top + (i / columns) * cellH;
        HWND hwnd =
            CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"many windows", WS_POPUP, x, y, cellW + cellW / 3,
                            cellH + cellH / 3, nullptr, nullptr, instance, nullptr);
        if (!hwnd)
            return 1;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, i);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
