#pragma once
// WindowList: the top-level windows of the desktop as the overlay opened over them, top of the
// Z-order first, for the outline under the pointer and the click that takes it
// (core/window_pick.h). Listed once per capture, after the overlay's first paint, so the frozen
// desktop is on the screen as fast as before; a window that closes afterwards is still taken by
// the rectangle it had.
//
// Listed in two steps: Begin takes the handles (one call to the window system), then ListSome
// asks about them a few at a time, so the overlay can hand its thread to the input between the
// asking. Over a crowded desktop the asking takes tens of milliseconds under Wine, where every
// question about another process's window is a round trip to the server, and a pointer move made
// meanwhile would wait for all of it. A thread of its own would not wait either, but under Wine a
// process's first extra thread keeps about a megabyte of private memory for good.
//
// Listed: visible, not minimised, not cloaked (a window on another virtual desktop, a suspended
// Store app), not Tarnwick's own, not a click-through overlay (layered and transparent to the
// mouse, like a screen dimmer), not the shell's desktop behind everything. Their bounds are the
// frame DWM draws (no invisible resize border, no shadow) where DWM answers, the window's
// rectangle otherwise, clipped to the virtual screen.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/desktop_geometry.h"
#include "core/window_pick.h"

namespace tarnwick {

// The questions a listing asks of the window system; a test's stand in for a desktop it controls.
class IWindowQuestions {
  public:
    virtual ~IWindowQuestions() = default;
    // The top-level windows, top of the Z-order first, for one listing; false when the listing
    // call failed (those found until then are in `topFirst`, and the failure is traced).
    [[nodiscard]] virtual bool TopLevelWindows(std::vector<HWND>& topFirst) = 0;
    // Where the window shows on `virtualScreen` (screen pixels, clipped to it) when it is listed;
    // empty when it is not (hidden, minimised, gone, ... as above).
    virtual PixelRect ListedBounds(HWND window, const PixelRect& virtualScreen) = 0;
};

// The desktop's own answers.
class DesktopWindowQuestions final : public IWindowQuestions {
  public:
    bool TopLevelWindows(std::vector<HWND>& topFirst) override;
    PixelRect ListedBounds(HWND window, const PixelRect& virtualScreen) override;

  private:
    // Looked up once per listing, by TopLevelWindows.
    DWORD ownProcess_ = 0;
    HWND shell_ = nullptr;
    using DwmGetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
    DwmGetWindowAttributeFn dwm_ = nullptr;
};

class WindowList {
  public:
    // `questions` stands in for the desktop's (a test's); none: the desktop's own.
    explicit WindowList(IWindowQuestions* questions = nullptr)
        : questions_(questions ? *questions : desktop_) {}
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    // Starts a listing of the windows on `virtualScreen` (the snapshot's area in screen pixels;
    // the bounds are kept in client pixels, origin at its corner, as the overlay works), dropping
    // any earlier one. Nothing is asked yet.
    void Begin(const PixelRect& virtualScreen);
    // Asks about the next windows, in Z-order, until all have been asked or `stop` (called after
    // each window) says so. True once the list is complete.
    bool ListSome(const std::function<bool()>& stop);
    // Asks about all the windows left.
    void Finish();
    // Drops a listing under way and forgets the windows.
    void Clear();
    // Begun and not complete.
    bool Listing() const { return begun_ && !taken_; }
    // Complete: every window asked about.
    bool Taken() const { return taken_; }
    const std::vector<ListedWindow>& TopFirst() const { return windows_; }

    // The window or monitor a click at that client pixel takes; with `deepestChild`, the deepest
    // visible child control of the window under it instead (its own rectangle, clipped to the
    // window's), found live, since controls are not listed; the window itself when it has gone.
    std::optional<PickTarget> TargetAt(PixelPoint client, bool deepestChild,
                                       const std::vector<DisplayMonitor>& monitorsOnClient) const;

  private:
    void Ask(HWND window);

    DesktopWindowQuestions desktop_;
    IWindowQuestions& questions_;
    PixelRect virtualScreen_{};
    // The handles of the listing under way and the next one to ask about.
    std::vector<HWND> toAsk_;
    std::size_t next_ = 0;
    std::vector<ListedWindow> windows_;
    bool begun_ = false;
    bool taken_ = false;
};

} // namespace tarnwick
