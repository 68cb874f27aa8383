// Fills the desktop's work area with something that looks like a working screen (lines of text in
// several colours over a few flat panels and a gradient), so the capture benchmarks encode a
// picture with the detail of a real screenshot rather than Wine's flat desktop colour. The picture
// depends only on the window's size, so every run at a size encodes the same pixels.
//
//   busy_screen.exe            (ends on WM_CLOSE, or when the process is ended)
#include <windows.h>

#include <cwchar>

#include "platform/handles.h"
#include "platform/window.h"

namespace {

using namespace tarnwick;

constexpr wchar_t kClassName[] = L"TarnwickBusyScreen";

class BusyWindow final : public Window {
  public:
    bool Create(HINSTANCE instance) {
        if (!RegisterWindowClass(instance, kClassName, 0, ::LoadCursorW(nullptr, IDC_ARROW), nullptr,
                                 nullptr))
            return false;
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return CreateWindowObject(WS_EX_TOOLWINDOW, kClassName, L"busy screen", WS_POPUP, work.left, work.top,
                                  work.right - work.left, work.bottom - work.top, nullptr, nullptr, instance);
    }

  private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_PAINT: {
            PaintDC paint(hwnd());
            RECT client{};
            ::GetClientRect(hwnd(), &client);
            Draw(paint.get(), client);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return Window::HandleMessage(msg, wParam, lParam);
        }
    }
    void OnDestroyed() override { ::PostQuitMessage(0); }

    static void Fill(HDC dc, RECT r, COLORREF colour) {
        unique_hbrush brush(::CreateSolidBrush(colour));
        ::FillRect(dc, &r, brush.get());
    }

    static void Draw(HDC dc, RECT client) {
        const int width = client.right;
        const int height = client.bottom;
        Fill(dc, client, RGB(250, 250, 248));
        // A side panel with a vertical gradient, a title band and a few flat boxes.
        const int panel = width / 5;
        for (int y = 0; y < height; y += 4)
            Fill(dc, RECT{0, y, panel, y + 4}, RGB(40 + y * 80 / height, 60 + y * 100 / height, 110));
        Fill(dc, RECT{panel, 0, width, 28}, RGB(32, 96, 160));
        for (int i = 0; i < 6; ++i) {
            const int left = panel + 20 + i * (width - panel) / 6;
            Fill(dc, RECT{left, height - 140, left + (width - panel) / 8, height - 40},
                 RGB(60 + i * 30, 200 - i * 25, 90 + i * 20));
        }
        ::SetBkMode(dc, TRANSPARENT);
        unique_hfont font(::CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                        DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
        SelectObjectGuard selectFont(dc, font.get());
        const COLORREF inks[] = {RGB(20, 20, 20), RGB(170, 30, 30), RGB(20, 110, 40), RGB(30, 60, 170)};
        wchar_t text[160];
        int line = 0;
        for (int y = 36; y < height - 150; y += 16, ++line) {
            for (int x = panel + 12, column = 0; x < width - 200; x += 470, ++column) {
                const int n = std::swprintf(
                    text, 160, L"%04d  Quarterly total %7d.%02d  ref %c%c-%05d  status: %ls", line,
                    (line * 7919 + column * 104729) % 9999999, (line * 37) % 100, L'A' + line % 26,
                    L'A' + (line / 3 + column) % 26, (line * 31337 + column) % 100000,
                    (line + column) % 3 ? L"settled" : L"pending review");
                ::SetTextColor(dc, inks[(line + column) % 4]);
                if (n > 0)
                    ::TextOutW(dc, x, y, text, n);
            }
        }
        for (int y = 24; y < height; y += 16) {
            const int n = std::swprintf(text, 160, L"Folder %03d", y / 16);
            ::SetTextColor(dc, RGB(235, 235, 240));
            if (n > 0)
                ::TextOutW(dc, 10, y, text, n);
        }
    }
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    BusyWindow window;
    if (!window.Create(instance))
        return 1;
    ::ShowWindow(window.hwnd(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(window.hwnd());
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
