#include "capture/window_list.h"

#include <dwmapi.h>

#include "platform/system_library.h"
#include "platform/trace.h"

namespace tarnwick {
namespace {

// dwmapi is looked up at the first listing: imported, it would be mapped at start-up for a list
// most runs make only when a capture opens. Systems without it (or Wine's, where it does not
// answer) fall back to GetWindowRect.
using DwmGetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);

// Looked up at each listing: after the first, the module is loaded and the look-up is a table's.
DwmGetWindowAttributeFn DwmAttribute() {
    return SystemProc<DwmGetWindowAttributeFn>(L"dwmapi.dll", "DwmGetWindowAttribute");
}

bool IsCloaked(HWND hwnd, DwmGetWindowAttributeFn dwm) {
    if (!dwm)
        return false;
    DWORD cloaked = 0;
    // DWMWA_CLOAKED: 14 (Windows 8 and later); earlier systems answer with an error, and nothing
    // is cloaked there.
    return SUCCEEDED(dwm(hwnd, 14, &cloaked, sizeof cloaked)) && cloaked != 0;
}

RECT BoundsOf(HWND hwnd, DwmGetWindowAttributeFn dwm) {
    RECT r{};
    if (dwm && SUCCEEDED(dwm(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r)) && r.right > r.left &&
        r.bottom > r.top)
        return r;
    if (!::GetWindowRect(hwnd, &r))
        return RECT{};
    return r;
}

// The desktop behind every window: its rectangle is the screen's, so the monitor stands for it.
// Only a window that large can be it, so the class is asked of those alone: under Wine each
// question about another process's window is a round trip to the server.
bool IsShellDesktop(HWND hwnd, HWND shell) {
    if (hwnd == shell)
        return true;
    wchar_t name[16] = {};
    if (::GetClassNameW(hwnd, name, 16) == 0)
        return false;
    return ::lstrcmpW(name, L"Progman") == 0 || ::lstrcmpW(name, L"WorkerW") == 0;
}

BOOL CALLBACK AddHandle(HWND hwnd, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

} // namespace

bool DesktopWindowQuestions::TopLevelWindows(std::vector<HWND>& topFirst) {
    ownProcess_ = ::GetCurrentProcessId();
    shell_ = ::GetShellWindow();
    dwm_ = DwmAttribute();
    // Top of the Z-order first, as EnumWindows hands them out: only the handles, which the server
    // gives in one answer; the questions about each come later, a few at a time. Not EnumWindows
    // itself: under Wine it asks the server whether each window still exists before handing it out
    // (4 ms for 200 windows of another process, all before the first input could be looked at);
    // the questions find a window gone just as well. Wine's hands out the message-only windows
    // too, after the others; they are never visible.
    if (!::EnumDesktopWindows(nullptr, AddHandle, reinterpret_cast<LPARAM>(&topFirst))) {
        trace::FailureLastError("window list", "EnumDesktopWindows");
        return false;
    }
    return true;
}

PixelRect DesktopWindowQuestions::ListedBounds(HWND hwnd, const PixelRect& virtualScreen) {
    // The cheap questions first, the ones most windows fail (hidden ones are the most), then the
    // dearer ones of the few left. A window closed since the handles were taken is not visible.
    if (!::IsWindowVisible(hwnd) || ::IsIconic(hwnd))
        return {};
    const LONG_PTR ex = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    constexpr LONG_PTR kClickThrough = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    if ((ex & kClickThrough) == kClickThrough)
        return {};
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    if (process == ownProcess_)
        return {};
    const RECT r = BoundsOf(hwnd, dwm_);
    const PixelRect onScreen = ClipToScreen({r.left, r.top, r.right, r.bottom}, virtualScreen);
    if (onScreen.IsEmpty() || IsCloaked(hwnd, dwm_))
        return {};
    const PixelRect& v = virtualScreen;
    const long long area = static_cast<long long>(onScreen.Width()) * onScreen.Height();
    const long long screenArea = static_cast<long long>(v.Width()) * v.Height();
    if (2 * area >= screenArea && IsShellDesktop(hwnd, shell_))
        return {};
    return onScreen;
}

void WindowList::Begin(const PixelRect& virtualScreen) {
    Clear();
    virtualScreen_ = virtualScreen;
    begun_ = true;
    // A failed listing keeps the windows found so far: over the others the monitor is outlined,
    // and a drag works as ever. The questions have traced the failure.
    static_cast<void>(questions_.TopLevelWindows(toAsk_));
    taken_ = toAsk_.empty();
}

void WindowList::Ask(HWND window) {
    const PixelRect onScreen = questions_.ListedBounds(window, virtualScreen_);
    if (onScreen.IsEmpty())
        return;
    const PixelRect& v = virtualScreen_;
    windows_.push_back(
        {{onScreen.left - v.left, onScreen.top - v.top, onScreen.right - v.left, onScreen.bottom - v.top},
         reinterpret_cast<std::uintptr_t>(window)});
}

bool WindowList::ListSome(const std::function<bool()>& stop) {
    while (Listing()) {
        Ask(toAsk_[next_++]);
        if (next_ == toAsk_.size()) {
            taken_ = true;
            toAsk_ = {};
            break;
        }
        if (stop())
            break;
    }
    return taken_;
}

void WindowList::Finish() {
    static_cast<void>(ListSome([] { return false; }));
}

void WindowList::Clear() {
    toAsk_ = {};
    next_ = 0;
    windows_.clear();
    begun_ = false;
    taken_ = false;
}

std::optional<PickTarget> WindowList::TargetAt(PixelPoint client, bool deepestChild,
                                               const std::vector<DisplayMonitor>& monitorsOnClient) const {
    std::optional<PickTarget> target = PickAt(client, windows_, monitorsOnClient);
    if (!deepestChild || !target || target->handle == 0)
        return target;
    HWND parent = reinterpret_cast<HWND>(target->handle);
    const POINT screen{client.x + virtualScreen_.left, client.y + virtualScreen_.top};
    HWND deepest = nullptr;
    // Down the children under the point, skipping hidden and click-through ones, as far as any go.
    for (int depth = 0; depth < 64 && ::IsWindow(parent); ++depth) {
        POINT inParent = screen;
        if (!::ScreenToClient(parent, &inParent))
            break;
        HWND child = ::ChildWindowFromPointEx(parent, inParent, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!child || child == parent)
            break;
        deepest = child;
        parent = child;
    }
    RECT r{};
    if (!deepest || !::GetWindowRect(deepest, &r))
        return target; // no control there, or the window has gone
    const PixelRect& v = virtualScreen_;
    const PixelRect child =
        ClipToScreen({r.left - v.left, r.top - v.top, r.right - v.left, r.bottom - v.top}, target->rect);
    if (child.IsEmpty())
        return target;
    return PickTarget{child, reinterpret_cast<std::uintptr_t>(deepest)};
}

} // namespace tarnwick
