#pragma once
// The window the paint floors paint into: a full-screen popup of the overlay's kind (topmost, no
// taskbar button, no border, no background erase), whose WM_PAINT copies the dirty area from a
// borrowed picture and does nothing else. It is made once, before any sample, so its creation is no
// part of what a floor times; most floors also show it once, so its surface is not either.
#include <windows.h>

#include "platform/handles.h"
#include "platform/window.h"
#include "probe_common.h"

namespace tarnwick::probe {

inline RECT VirtualScreen() {
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

class FloorWindow final : public Window {
  public:
    // Shown at once, unless `hidden`: then it waits hidden, as the overlay does between captures.
    bool Create(HINSTANCE instance, const wchar_t* className, RECT screen, bool hidden = false) {
        if (!RegisterWindowClass(instance, className, 0, ::LoadCursorW(nullptr, IDC_CROSS), nullptr, nullptr))
            return false;
        return CreateWindowObject(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, L"paint floor",
                                  WS_POPUP | (hidden ? 0 : WS_VISIBLE), screen.left, screen.top,
                                  screen.right - screen.left, screen.bottom - screen.top, nullptr, nullptr,
                                  instance);
    }
    // The picture the next WM_PAINT copies from; borrowed.
    void Show(HDC source) { source_ = source; }
    // When the last WM_PAINT had ended (EndPaint done), on the probes' clock.
    long long PaintEnded() const { return paintEnded_; }

  private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_PAINT: {
            {
                PaintDC paint(hwnd());
                const RECT& dirty = paint.dirty();
                if (source_)
                    ::BitBlt(paint.get(), dirty.left, dirty.top, dirty.right - dirty.left,
                             dirty.bottom - dirty.top, source_, dirty.left, dirty.top, SRCCOPY);
            }
            paintEnded_ = clock_.NowMicroseconds();
            return 0;
        }
        case WM_ERASEBKGND:
            // The paint covers every pixel; erasing first would be work the overlay does not do.
            return 1;
        default:
            return Window::HandleMessage(msg, wParam, lParam);
        }
    }
    HDC source_ = nullptr;
    Clock clock_;
    long long paintEnded_ = 0;
};

} // namespace tarnwick::probe
