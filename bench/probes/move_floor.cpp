// The floor under "pointer move to repainted" as a hand meets it: the same paints as
// repaint_floor.exe (exactly the rectangles each step of the drag changes, copied from a snapshot,
// nothing drawn over them), but each one made for a real pointer move that reached the window
// through the window system after the thread had waited for it in its message loop, as every move
// of the overlay does. repaint_floor.exe paints its steps back to back with everything warm, which
// no move of a hand has: under Wine each of the paint's trips to the server costs more after the
// thread and the server have been idle for the milliseconds between two moves.
//
// Each opening is the overlay's: the window hidden while the screen is copied, then shown at the
// top of the topmost windows without activation, painted at once, and activated; so a move made
// as it shows waits for the same activation as the overlay's first move. It writes the overlay's
// own trace events for what it does ("overlay first painted", "pointer move received", "pointer
// move repainted", "release received") to the file TARNWICK_TRACE names, so the bench driver
// drives and reads it exactly as it drives and reads the program. A press starts the band at the
// pointer; a release ends the opening and hides the window, and F12 (a hot key, as Print Screen is
// the program's) opens it again, until `openings` have been made. The first opening comes at the
// start; it pays what the program paid at its start-up and first capture (the first show and
// activation of a process, the first paint), so the driver does not time it.
//
//   move_floor.exe <result file> <openings>
#include <windows.h>

#include <cmath>
#include <optional>
#include <vector>

#include "capture/overlay_painter.h"
#include "core/overlay_aids.h"
#include "core/selection_rect.h"
#include "floor_window.h"
#include "platform/handles.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "platform/window.h"
#include "probe_common.h"

namespace {

using namespace tarnwick;

constexpr wchar_t kClassName[] = L"TarnwickMoveFloor";
constexpr UINT kShowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW;
// A driver that has gone away must not leave a topmost window over the screen for good.
constexpr UINT_PTR kGiveUpTimer = 1;
constexpr UINT kGiveUpMs = 120000;
constexpr int kOpenHotKey = 1;

class MoveFloorWindow final : public Window {
  public:
    MoveFloorWindow(const OverlayPainter& painter, RECT screen, long openings)
        : painter_(painter),
          screen_(screen), client_{0, 0, screen.right - screen.left, screen.bottom - screen.top},
          openingsLeft_(openings) {
        selection_.Reset();
    }

    bool Create(HINSTANCE instance) {
        if (!RegisterWindowClass(instance, kClassName, 0, ::LoadCursorW(nullptr, IDC_CROSS), nullptr,
                                 nullptr))
            return false;
        if (!CreateWindowObject(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"move floor", WS_POPUP,
                                screen_.left, screen_.top, client_.Width(), client_.Height(), nullptr,
                                nullptr, instance))
            return false;
        ::SetTimer(hwnd(), kGiveUpTimer, kGiveUpMs, nullptr);
        return ::RegisterHotKey(hwnd(), kOpenHotKey, MOD_NOREPEAT, VK_F12) != FALSE;
    }

    // A new snapshot of the screen, then the window shown over it, painted and given the keyboard,
    // as the overlay opens.
    bool Open() {
        select_.reset();
        WindowDC screenDC(::GetDesktopWindow());
        memory_.reset(::CreateCompatibleDC(screenDC.get()));
        bitmap_.reset(::CreateCompatibleBitmap(screenDC.get(), client_.Width(), client_.Height()));
        if (!memory_ || !bitmap_)
            return false;
        select_.emplace(memory_.get(), bitmap_.get());
        ::BitBlt(memory_.get(), 0, 0, client_.Width(), client_.Height(), screenDC.get(), screen_.left,
                 screen_.top, SRCCOPY);
        POINT cursor{};
        ::GetCursorPos(&cursor);
        pointer_ = {cursor.x - screen_.left, cursor.y - screen_.top};
        selection_.Reset();
        last_ = Frame();
        painted_ = false;
        ::SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, kShowFlags);
        ::UpdateWindow(hwnd());
        ::SetForegroundWindow(hwnd());
        ::SetFocus(hwnd());
        return true;
    }

    bool Finished() const { return openingsLeft_ == 0; }

  private:
    // The aids' places for the band and the pointer, as the overlay lays them out.
    AidsFrame Frame() const {
        AidsFrame frame;
        frame.pointer = pointer_;
        if (selection_.bandVisible) {
            const int left = static_cast<int>(std::lround(selection_.bandLeft));
            const int top = static_cast<int>(std::lround(selection_.bandTop));
            const PixelRect outline{left, top, left + static_cast<int>(std::lround(selection_.bandWidth)),
                                    top + static_cast<int>(std::lround(selection_.bandHeight))};
            if (!outline.IsEmpty()) {
                frame.outline = outline;
                const PixelPoint size = painter_.LabelSize(SizeLabelText(outline.Width(), outline.Height()));
                frame.label = PlaceSizeLabel(outline, size.x, size.y, client_);
            }
        }
        frame.magnifier = PlaceMagnifier(pointer_, painter_.InfoHeight(), client_).box;
        return frame;
    }

    void Move(LPARAM lParam, bool held) {
        trace::Event(trace::kPointerMoveReceived);
        pointer_ = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (held)
            selection_.Move(kButtonLeft, static_cast<float>(pointer_.x), static_cast<float>(pointer_.y));
        const AidsFrame next = Frame();
        const std::vector<PixelRect> dirty = DirtyRects(last_, next);
        last_ = next;
        if (dirty.empty())
            return;
        InvalidateRects(hwnd(), dirty);
        moveUnpainted_ = true;
        // The paint comes from the queue at once, as the overlay's does inside its move.
        probe::Pump();
    }

    void Paint() {
        {
            PaintDC paint(hwnd());
            const RECT& dirty = paint.dirty();
            ::BitBlt(paint.get(), dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
                     memory_.get(), dirty.left, dirty.top, SRCCOPY);
        }
        if (!painted_) {
            painted_ = true;
            trace::Event(trace::kOverlayFirstPainted);
        } else if (moveUnpainted_) {
            moveUnpainted_ = false;
            trace::Event(trace::kPointerMoveRepainted);
        }
    }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE:
            Move(lParam, (wParam & MK_LBUTTON) != 0);
            return 0;
        case WM_LBUTTONDOWN:
            pointer_ = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            selection_.Press(kButtonLeft, static_cast<float>(pointer_.x), static_cast<float>(pointer_.y));
            ::SetCapture(hwnd());
            return 0;
        case WM_LBUTTONUP:
            trace::Event(trace::kReleaseReceived);
            ::ReleaseCapture();
            ::ShowWindow(hwnd(), SW_HIDE);
            select_.reset();
            bitmap_.reset();
            memory_.reset();
            if (--openingsLeft_ == 0)
                ::PostQuitMessage(0);
            return 0;
        case WM_HOTKEY:
            if (wParam == kOpenHotKey && !::IsWindowVisible(hwnd()) && !Open())
                ::PostQuitMessage(1);
            return 0;
        case WM_TIMER:
            if (wParam == kGiveUpTimer)
                ::PostQuitMessage(1);
            return 0;
        default:
            return Window::HandleMessage(msg, wParam, lParam);
        }
    }

    const OverlayPainter& painter_;
    const RECT screen_;
    const PixelRect client_;
    long openingsLeft_;
    SelectionRect selection_;
    PixelPoint pointer_{};
    AidsFrame last_;
    unique_hdc memory_;
    unique_hbitmap bitmap_;
    std::optional<SelectObjectGuard> select_;
    bool painted_ = false;
    bool moveUnpainted_ = false;
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    auto args = probe::Arguments();
    if (args.empty())
        return 2;
    probe::Results results(args[0]);
    const long openings = probe::ArgumentOr(args, 1, 2);
    trace::Init();
    if (!trace::Enabled())
        return 2; // the driver reads every figure from the trace

    const RECT screen = probe::VirtualScreen();
    const OverlayPainter painter;
    MoveFloorWindow window(painter, screen, openings);
    if (!window.Create(instance))
        return 1;
    probe::Pump();
    if (!window.Open())
        return 1;

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (!window.Finished())
        return 1;
    results.Add("width", screen.right - screen.left);
    results.Add("height", screen.bottom - screen.top);
    results.Add("openings", openings);
    return results.Write() ? 0 : 1;
}
