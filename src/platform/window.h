#pragma once
// The base of every window class of the program: the static window procedure takes `this` from
// lpCreateParams at WM_NCCREATE, keeps it in GWLP_USERDATA and forwards each message to
// HandleMessage. At WM_NCDESTROY the link is cut before the object hears OnDestroyed, so a window
// destroyed from inside one of its own handlers never reaches a freed object.
#include <windows.h>

#include <span>
#include <vector>

#include "core/desktop_geometry.h"
#include "platform/handles.h"

namespace tarnwick {

class Window {
  public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hwnd() const { return hwnd_; }
    bool IsLoaded() const { return hwnd_ != nullptr; }
    // DestroyWindow, when loaded; a window that is not loaded is left alone.
    void Destroy();

    // Registers a window class whose procedure is the shared thunk; repeated calls are harmless.
    static bool RegisterWindowClass(HINSTANCE instance, const wchar_t* className, UINT style, HCURSOR cursor,
                                    HBRUSH background, HICON icon, HICON smallIcon = nullptr);

  protected:
    bool CreateWindowObject(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance);

    // The member window procedure; the default hands everything to DefWindowProc.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs after the window is gone (hwnd() is already null).
    virtual void OnDestroyed() {}

  private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    HWND hwnd_ = nullptr;
    OwnedWindow window_;
};

// One region of the rectangles, made in one call (an empty region for none); null when it could
// not be made.
unique_hrgn RegionOfRects(std::span<const RECT> rects);
// Adds the rectangles (client pixels) to the window's update region, not erased, in one call for
// them all: many rectangles (a long thin mark's pieces) as one region, since each call is a trip to
// the window system (under Wine, to its server).
void InvalidateRects(HWND hwnd, std::span<const PixelRect> rects);
// The rectangles (client pixels) a paint begun on `paint` (BeginPaint's DC) may change: its system
// region, the update region where the window shows, read from the DC itself rather than asked of
// the window system again. None when it cannot be read (the paint's bounding rectangle serves then).
std::vector<PixelRect> PaintRects(HWND hwnd, HDC paint);

} // namespace tarnwick
