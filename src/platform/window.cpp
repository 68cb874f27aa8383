#include "platform/window.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/trace.h"

namespace tarnwick {

Window::~Window() {
    // By now the derived part is gone, so messages sent during this call reach the base
    // HandleMessage and OnDestroyed, not the overrides.
    Destroy();
}

void Window::Destroy() {
    if (!hwnd_)
        return;
    window_.Destroy();
}

bool Window::RegisterWindowClass(HINSTANCE instance, const wchar_t* className, UINT style, HCURSOR cursor,
                                 HBRUSH background, HICON icon, HICON smallIcon) {
    WNDCLASSEXW wc{};
    // A class already registered keeps its first style, icons and brush; the arguments of a later
    // call are ignored.
    if (::GetClassInfoExW(instance, className, &wc))
        return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = &Window::StaticWndProc;
    wc.hInstance = instance;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.lpszClassName = className;
    if (::RegisterClassExW(&wc) != 0)
        return true;
    trace::FailureLastError("window", "RegisterClassExW");
    return false;
}

bool Window::CreateWindowObject(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                                int x, int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance) {
    if (hwnd_)
        return true;
    // Creation messages arrive inside this call, so handlers can run with hwnd_ set while window_
    // is still empty.
    unique_hwnd made(::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu,
                                       instance, this));
    if (!made) {
        trace::FailureLastError("window", "CreateWindowExW");
        return false;
    }
    window_.Adopt(std::move(made));
    return true;
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
}

// An exception escaping a handler ends the process instead of unwinding through system frames.
LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    Window* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<Window*>(cs->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Some messages, such as WM_GETMINMAXINFO, can precede WM_NCCREATE, when no object is linked
    // yet.
    if (!self)
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->window_.Gone();
        // Uses the parameter because hwnd_ is already null; HandleMessage never sees WM_NCDESTROY.
        LRESULT r = ::DefWindowProcW(hwnd, msg, wParam, lParam);
        self->OnDestroyed();
        return r;
    }
    return self->HandleMessage(msg, wParam, lParam);
}

unique_hrgn RegionOfRects(std::span<const RECT> rects) {
    if (rects.empty())
        return unique_hrgn(::CreateRectRgn(0, 0, 0, 0));
    std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* region = reinterpret_cast<RGNDATA*>(data.data());
    region->rdh.dwSize = sizeof(RGNDATAHEADER);
    region->rdh.iType = RDH_RECTANGLES;
    region->rdh.nCount = static_cast<DWORD>(rects.size());
    region->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    RECT bounds = rects.front();
    for (const RECT& r : rects)
        ::UnionRect(&bounds, &bounds, &r);
    region->rdh.rcBound = bounds;
    std::memcpy(region->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return unique_hrgn(::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), region));
}

void InvalidateRects(HWND hwnd, std::span<const PixelRect> rects) {
    std::vector<RECT> list;
    list.reserve(rects.size());
    for (const PixelRect& r : rects) {
        if (!r.IsEmpty())
            list.push_back({r.left, r.top, r.right, r.bottom});
    }
    if (list.size() == 1) {
        ::InvalidateRect(hwnd, list.data(), FALSE);
        return;
    }
    if (list.empty())
        return;
    unique_hrgn rgn = RegionOfRects(list);
    if (rgn) {
        ::InvalidateRgn(hwnd, rgn.get(), FALSE);
        return;
    }
    // No region could be made: the rectangles one by one, which repaint the same.
    for (const RECT& rect : list)
        ::InvalidateRect(hwnd, &rect, FALSE);
}

std::vector<PixelRect> PaintRects(HWND hwnd, HDC paint) {
    std::vector<PixelRect> rects;
    unique_hrgn region(::CreateRectRgn(0, 0, 0, 0));
    // SYSRGN: the region in screen pixels, on every system since Windows NT.
    if (!region || ::GetRandomRgn(paint, region.get(), SYSRGN) != 1)
        return rects;
    POINT origin{0, 0};
    if (!::ClientToScreen(hwnd, &origin))
        return rects;
    ::OffsetRgn(region.get(), -origin.x, -origin.y);
    const DWORD bytes = ::GetRegionData(region.get(), 0, nullptr);
    if (bytes == 0)
        return rects;
    std::vector<DWORD> buffer((bytes + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (::GetRegionData(region.get(), bytes, data) != bytes)
        return rects;
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        rects.push_back({r[i].left, r[i].top, r[i].right, r[i].bottom});
    return rects;
}

} // namespace tarnwick
