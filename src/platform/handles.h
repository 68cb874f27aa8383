#pragma once
// Owned Win32 handles: one move-only template, one alias per handle kind, and adapters for the
// paired calls (GetDC/ReleaseDC, BeginPaint/EndPaint, SelectObject and back, the clipboard).
// Every handle the program makes goes through these, so the live counts below are exact and the
// soak can check that nothing leaks even where GetGuiResources is a stub.
#include <windows.h>

#include <utility>

namespace tarnwick {

enum class HandleKind { Gdi, User, Kernel };

struct LiveHandles {
    long gdi = 0;
    long user = 0;
    long kernel = 0;
    long& of(HandleKind k) { return k == HandleKind::Gdi ? gdi : k == HandleKind::User ? user : kernel; }
};
// Single UI thread: plain counters are enough.
inline LiveHandles g_liveHandles;

template <typename T, typename Traits>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(T h) { reset(h); }
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(o.h_) { o.h_ = Traits::invalid(); }
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = o.h_;
            o.h_ = Traits::invalid();
        }
        return *this;
    }

    T get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::invalid(); }

    void reset(T h = Traits::invalid()) {
        if (h_ != Traits::invalid()) {
            Traits::close(h_);
            --g_liveHandles.of(Traits::kind);
        }
        h_ = h;
        if (h_ != Traits::invalid())
            ++g_liveHandles.of(Traits::kind);
    }
    // Hands the handle to someone else (the clipboard, say) without closing it. Call only after the
    // taker has accepted it.
    [[nodiscard]] T release() {
        T h = h_;
        if (h_ != Traits::invalid())
            --g_liveHandles.of(Traits::kind);
        h_ = Traits::invalid();
        return h;
    }

  private:
    T h_ = Traits::invalid();
};

namespace handle_traits {
template <typename T, HandleKind K, auto Close>
struct Basic {
    static constexpr HandleKind kind = K;
    static T invalid() { return nullptr; }
    static void close(T h) { Close(h); }
};
inline void DeleteGdi(HGDIOBJ h) {
    ::DeleteObject(h);
}
inline void DeleteMemDC(HDC h) {
    ::DeleteDC(h);
}
inline void DestroyIconHandle(HICON h) {
    ::DestroyIcon(h);
}
inline void CloseKey(HKEY h) {
    ::RegCloseKey(h);
}
inline void FreeGlobal(HGLOBAL h) {
    ::GlobalFree(h);
}
inline void CloseKernel(HANDLE h) {
    ::CloseHandle(h);
}
inline void DestroyWnd(HWND h) {
    ::DestroyWindow(h);
}

struct File {
    static constexpr HandleKind kind = HandleKind::Kernel;
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};
// FindFirstFile's search handle: invalid is INVALID_HANDLE_VALUE and it closes with FindClose.
struct Find {
    static constexpr HandleKind kind = HandleKind::Kernel;
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::FindClose(h); }
};
} // namespace handle_traits

using unique_hbitmap =
    UniqueHandle<HBITMAP, handle_traits::Basic<HBITMAP, HandleKind::Gdi, handle_traits::DeleteGdi>>;
using unique_hfont =
    UniqueHandle<HFONT, handle_traits::Basic<HFONT, HandleKind::Gdi, handle_traits::DeleteGdi>>;
using unique_hbrush =
    UniqueHandle<HBRUSH, handle_traits::Basic<HBRUSH, HandleKind::Gdi, handle_traits::DeleteGdi>>;
using unique_hpen = UniqueHandle<HPEN, handle_traits::Basic<HPEN, HandleKind::Gdi, handle_traits::DeleteGdi>>;
using unique_hrgn = UniqueHandle<HRGN, handle_traits::Basic<HRGN, HandleKind::Gdi, handle_traits::DeleteGdi>>;
// A DC made with CreateCompatibleDC or CreateDC: released with DeleteDC.
using unique_hdc = UniqueHandle<HDC, handle_traits::Basic<HDC, HandleKind::Gdi, handle_traits::DeleteMemDC>>;
using unique_hicon =
    UniqueHandle<HICON, handle_traits::Basic<HICON, HandleKind::User, handle_traits::DestroyIconHandle>>;
using unique_hwnd =
    UniqueHandle<HWND, handle_traits::Basic<HWND, HandleKind::User, handle_traits::DestroyWnd>>;

// A window owned while it exists, so the live counts see it. Destroy() destroys it; a window
// destroyed by someone else (the system, its parent, DefWindowProc's WM_CLOSE) is only given up,
// by Gone() at its WM_NCDESTROY, which also arrives inside Destroy() and then changes nothing.
class OwnedWindow {
  public:
    void Adopt(unique_hwnd window) { window_ = std::move(window); }
    void Destroy() {
        destroying_ = true;
        window_.reset();
        destroying_ = false;
    }
    void Gone() {
        if (!destroying_)
            (void)window_.release();
    }

  private:
    unique_hwnd window_;
    bool destroying_ = false;
};
using unique_hkey =
    UniqueHandle<HKEY, handle_traits::Basic<HKEY, HandleKind::Kernel, handle_traits::CloseKey>>;
using unique_hglobal =
    UniqueHandle<HGLOBAL, handle_traits::Basic<HGLOBAL, HandleKind::Kernel, handle_traits::FreeGlobal>>;
using unique_handle =
    UniqueHandle<HANDLE, handle_traits::Basic<HANDLE, HandleKind::Kernel, handle_traits::CloseKernel>>;
using unique_hfile = UniqueHandle<HANDLE, handle_traits::File>;
using unique_hfind = UniqueHandle<HANDLE, handle_traits::Find>;

// GetDC / ReleaseDC.
class WindowDC {
  public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {
        if (dc_)
            ++g_liveHandles.gdi;
    }
    ~WindowDC() {
        if (dc_) {
            ::ReleaseDC(hwnd_, dc_);
            --g_liveHandles.gdi;
        }
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HWND hwnd_;
    HDC dc_;
};

// BeginPaint / EndPaint.
class PaintDC {
  public:
    explicit PaintDC(HWND hwnd) : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
    ~PaintDC() { ::EndPaint(hwnd_, &ps_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC get() const { return dc_; }
    const RECT& dirty() const { return ps_.rcPaint; }

  private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
};

// Selects an object into a DC and selects the previous one back on destruction, so a bitmap is
// always out of its DC before anyone deletes either.
class SelectObjectGuard {
  public:
    SelectObjectGuard(HDC dc, HGDIOBJ obj) : dc_(dc), prev_(dc && obj ? ::SelectObject(dc, obj) : nullptr) {}
    ~SelectObjectGuard() {
        if (prev_)
            ::SelectObject(dc_, prev_);
    }
    SelectObjectGuard(const SelectObjectGuard&) = delete;
    SelectObjectGuard& operator=(const SelectObjectGuard&) = delete;

  private:
    HDC dc_;
    HGDIOBJ prev_;
};

// OpenClipboard / CloseClipboard: takes the result of an open (the caller's own, retried while
// another program holds the clipboard) and closes the clipboard when it was opened.
class ClipboardGuard {
  public:
    explicit ClipboardGuard(bool opened) : open_(opened) {}
    ~ClipboardGuard() {
        if (open_)
            ::CloseClipboard();
    }
    ClipboardGuard(const ClipboardGuard&) = delete;
    ClipboardGuard& operator=(const ClipboardGuard&) = delete;
    bool is_open() const { return open_; }

  private:
    bool open_;
};

} // namespace tarnwick
