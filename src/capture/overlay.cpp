#include "capture/overlay.h"

#include <windowsx.h>

#include <cmath>
#include <utility>
#include <vector>

#include "capture/capture_output.h"
#include "capture/deliver_capture.h"
#include "capture/desktop_snapshot.h"
#include "capture/print_job.h"
#include "core/capture_mode.h"
#include "core/user_texts.h"
#include "platform/trace.h"
#include "platform/trace_events.h"
#include "platform/wine_quirks.h"
#include "services/message_box.h"
#include "services/message_pump.h"

namespace tarnwick {
namespace {

std::int16_t ButtonsHeld(WPARAM keys) {
    std::int16_t buttons = 0;
    if (keys & MK_LBUTTON)
        buttons += kButtonLeft;
    if (keys & MK_RBUTTON)
        buttons += kButtonRight;
    if (keys & MK_MBUTTON)
        buttons += kButtonMiddle;
    return buttons;
}

// The buttons held now, for a move the overlay makes itself (an arrow key's).
std::int16_t ButtonsDown() {
    std::int16_t buttons = 0;
    if (::GetKeyState(VK_LBUTTON) < 0)
        buttons += kButtonLeft;
    if (::GetKeyState(VK_MBUTTON) < 0)
        buttons += kButtonMiddle;
    return buttons;
}

// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;

bool IsInputMessage(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST);
}

// The longest a slice of the window list keeps the thread from what is not input (a paint, a
// posted message); input itself is looked for after every window.
constexpr LONGLONG kListingSliceUs = 1000;

LONGLONG MicrosecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
}

// Input waiting in this thread's queue, seen or not. Asked by a wait that does not wait rather than
// by GetQueueStatus: under Wine an X event that came to this process's own X connection reaches the
// queue only once the thread reads that connection, which a message wait does first and
// GetQueueStatus does not (but at every 200th call); a move so missed waited for the whole list.
// On Windows both see the same queue.
bool InputWaiting() {
    return ::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_INPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

} // namespace

CaptureOverlay::CaptureOverlay(HINSTANCE instance, CaptureFlags& state, IMessageBox& messages,
                               IMessagePump& pump, DesktopSnapshot& snapshot, CaptureOutput& output,
                               const IDisplayMonitors& monitors, MarkupSession& markup,
                               IWindowQuestions* windowQuestions)
    : instance_(instance), state_(state), messages_(messages), pump_(pump), snapshot_(snapshot),
      output_(output), monitors_(monitors), markup_(markup), aim_(CursorMovesReportedLate()),
      windows_(windowQuestions) {}

bool CaptureOverlay::IsCapturing() const {
    return IsLoaded() || output_.IsDelivering();
}

// Destroyed here, while the members OnDestroyed releases still exist.
CaptureOverlay::~CaptureOverlay() {
    Destroy();
}

void CaptureOverlay::Open(ITrayMenu& menu, bool focusAndProcessMessages) {
    const std::optional<PixelRect> markUp = std::exchange(markUpOnOpen_, std::nullopt);
    if (output_.IsDelivering())
        return; // a capture is being delivered; the next one waits for it
    if (IsLoaded()) {
        // A capture is already under way; showing the overlay again does not start another.
        if (focusAndProcessMessages && ::IsWindowVisible(hwnd()))
            ::SetForegroundWindow(hwnd());
        return;
    }
    menu_ = &menu;
    if (!Load())
        return;
    if (markUp) {
        // Before the first paint, so the aids never show over a band that is already released.
        EnterMarkup({static_cast<std::int16_t>(markUp->left - virtualScreen_.left),
                     static_cast<std::int16_t>(markUp->top - virtualScreen_.top),
                     static_cast<std::int16_t>(markUp->Width()),
                     static_cast<std::int16_t>(markUp->Height())});
    }
    // Shown without activating and painted at once, so the frozen desktop is on the screen before
    // the activation's round trips to the window system; then activated as a plain show would. The
    // kept window goes to the top of the topmost windows, as a new one would: an always-on-top
    // window made since the last capture must not stay above the frozen desktop.
    ::SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);
    ::UpdateWindow(hwnd());
    if (!IsLoaded())
        return;
    ::SetForegroundWindow(hwnd());
    if (focusAndProcessMessages) {
        ::SetFocus(hwnd());
        pump_.ProcessPending();
    }
}

bool CaptureOverlay::OpenMarkingUp(ITrayMenu& menu, bool focusAndProcessMessages,
                                   const PixelRect& screenRect) {
    if (output_.IsDelivering() || IsLoaded())
        return true;
    if (screenRect.IsEmpty() || !RegionLiesWithin(screenRect, FindVirtualScreen()))
        return false;
    markUpOnOpen_ = screenRect;
    Open(menu, focusAndProcessMessages);
    return true;
}

void CaptureOverlay::Unload() {
    if (!loaded_)
        return;
    // Hidden before anything is released, so the screen never shows a half-ended capture; a press
    // or drag in progress lets go of the mouse, as a destroyed window would.
    if (::GetCapture() == hwnd())
        ::ReleaseCapture();
    ::ShowWindow(hwnd(), SW_HIDE);
    EndCapture();
}

void CaptureOverlay::OnDestroyed() {
    // Destroyed with a capture open (the program's end, or the system closing the window): that
    // capture ends here; the next one makes a new window.
    if (loaded_)
        EndCapture();
}

void CaptureOverlay::EndCapture() {
    loaded_ = false;
    // No mark outlives its capture.
    markup_.End();
    markupCrop_ = {};
    snapshot_.Release();
    menu_ = nullptr;
    selection_ = SelectionRect{};
    band_ = Band{};
    virtualScreen_ = {};
    monitorsOnClient_.clear();
    aidsFrame_ = AidsFrame{};
    scene_ = OverlayScene{};
    painter_.ReleaseTiles();
    painted_ = false;
    moveUnpainted_ = false;
    aim_.Reset();
    // The windows not yet asked about are dropped; a slice posted for them finds nothing to do.
    windows_.Clear();
    if (hwnd())
        ::KillTimer(hwnd(), kListWindowsTimer);
    pressTarget_.reset();
    trace::Event(trace::kOverlayUnloaded);
    trace::UnloadCounts();
}

bool CaptureOverlay::MakeWindow() {
    if (hwnd())
        return true;
    if (!RegisterWindowClass(instance_, kClassName, 0, ::LoadCursorW(nullptr, IDC_CROSS), nullptr, nullptr))
        return false;
    // Hidden until the snapshot is in: the overlay must not photograph itself. No taskbar button,
    // no border. Made at the virtual screen's place and size at once, since resizing a window
    // costs a surface of its own; GrabDesktop sizes it again should the screens change meanwhile.
    const PixelRect at = FindVirtualScreen();
    return CreateWindowObject(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, kCaption, WS_POPUP, at.left,
                              at.top, at.Width(), at.Height(), nullptr, nullptr, instance_);
}

bool CaptureOverlay::Load() {
    if (!MakeWindow())
        return false;
    loaded_ = true;
    const std::uint32_t opening = ++openings_;

    state_.ApplyOverlayDefault();
    // The clipboard is left alone: only a delivery that puts the capture there replaces what the
    // user had copied, so a saved or abandoned capture keeps it.

    selection_ = SelectionRect{};
    selection_.Reset();
    HideBand();
    band_.width = 0.0f;
    band_.height = 0.0f;

    pump_.ProcessPending();
    // Someone may have unloaded us from inside the message processing, and may even have opened
    // the next capture there (a right press, then a mode command of the menu it opened): that one
    // is loaded and on the screen now, with its own snapshot. Going on would photograph it.
    if (!IsLoaded() || openings_ != opening)
        return false;
    if (!GrabDesktop()) {
        // Without a snapshot there is nothing to select from (a locked or secure desktop, a virtual
        // screen too large for the memory left). GrabDesktop has traced the call that failed.
        Unload();
        messages_.Show(kMsgScreenNotCaptured);
        return false;
    }
    trace::Event(trace::kSnapshotTaken);
    // The magnifier is there from the first paint, at wherever the pointer is.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    pointer_ = {cursor.x - virtualScreen_.left, cursor.y - virtualScreen_.top};
    LayOutAids();
    return true;
}

bool CaptureOverlay::GrabDesktop() {
    virtualScreen_ = FindVirtualScreen();
    if (!snapshot_.Take(virtualScreen_))
        return false;
    // The aids keep to the monitor under the pointer and take its DPI; without a monitor list
    // (a system that names none) the whole snapshot is one monitor at the system's DPI.
    monitorsOnClient_.clear();
    for (DisplayMonitor m : monitors_.List()) {
        m.area = {m.area.left - virtualScreen_.left, m.area.top - virtualScreen_.top,
                  m.area.right - virtualScreen_.left, m.area.bottom - virtualScreen_.top};
        monitorsOnClient_.push_back(m);
    }
    if (MonitorAt({0, 0}, monitorsOnClient_) == nullptr)
        monitorsOnClient_.push_back({{0, 0, snapshot_.Width(), snapshot_.Height()}, SystemDpi()});
    // Borderless, so the client area is the window: one client pixel per snapshot pixel. The kept
    // window is moved only when the screens changed since it was placed: even a move to where it
    // already is costs a round of window messages and a trip to the window system.
    RECT placed{};
    if (!::GetWindowRect(hwnd(), &placed) || placed.left != virtualScreen_.left ||
        placed.top != virtualScreen_.top || placed.right != virtualScreen_.right ||
        placed.bottom != virtualScreen_.bottom)
        ::SetWindowPos(hwnd(), nullptr, virtualScreen_.left, virtualScreen_.top, virtualScreen_.Width(),
                       virtualScreen_.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void CaptureOverlay::Activate() {
    // SWP_SHOWWINDOW would bring back an overlay hidden for the delivery.
    if (::IsWindowVisible(hwnd()))
        ::SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);
}

void CaptureOverlay::MouseDown(std::int16_t button, float x, float y) {
    // The overlay stays topmost through the whole drag: another program's always-on-top window must
    // not show live over the frozen desktop and the band.
    if (button == kButtonRight) {
        // Unloads this overlay and returns only after the menu has closed: nothing of the window
        // may be touched after it.
        menu_->ShowTrayMenuAt(ClientToScreenPixels(virtualScreen_, x, y));
        return;
    }
    if (markup_.IsActive()) {
        if (button != kButtonLeft)
            return;
        ::SetCapture(hwnd());
        Follow(markup_.LeftDown({static_cast<int>(x), static_cast<int>(y)}));
        return;
    }
    if (button == kButtonLeft)
        pressTarget_ = PressedTarget();
    selection_.Press(button, x, y);
    // Releases outside the window (another monitor's edge, a menu) still end the drag.
    ::SetCapture(hwnd());
}

void CaptureOverlay::MouseMove(std::int16_t button, float x, float y) {
    trace::Event(trace::kPointerMoveReceived);
    if (button == kButtonRight)
        return;
    const PixelPoint at{static_cast<int>(x) + virtualScreen_.left, static_cast<int>(y) + virtualScreen_.top};
    if (aim_.Classify(at, ::GetTickCount()) == ArrowAim::Report::Stale) {
        // Wine's late report of where the last arrow key took the pointer from (ArrowAim says how
        // it comes; on Windows there is none): neither the band nor the magnifier goes back. The
        // window system took the report as the pointer's place too, so the pointer is put back
        // where the key put it; should that fail, the next key still steps from the aim, so its
        // result is not needed.
        const PixelPoint target = *aim_.Target();
        POINT now{};
        if (::GetCursorPos(&now) && PixelPoint{now.x, now.y} != target)
            ::SetCursorPos(target.x, target.y);
        return;
    }
    pointer_ = {static_cast<int>(x), static_cast<int>(y)};
    if (markup_.IsActive()) {
        aidsFrame_.pointer = pointer_;
        markupRepaintAsked_ = false;
        Follow(markup_.PointerMoved(pointer_, (button & kButtonLeft) != 0));
        // The trace's "pointer move repainted" marks the paint of a mark that moved.
        moveUnpainted_ = moveUnpainted_ || (IsLoaded() && markupRepaintAsked_);
        pump_.ProcessPending();
        return;
    }
    selection_.Move(button, x, y);
    MirrorBand();
    // Lets the band's repaint and other queued events run inside the drag; the overlay may be gone
    // afterwards, so nothing follows.
    pump_.ProcessPending();
}

void CaptureOverlay::MouseUp(std::int16_t button, bool ctrl) {
    if (button == kButtonRight)
        return;
    if (markup_.IsActive()) {
        if (button != kButtonLeft)
            return;
        if (::GetCapture() == hwnd())
            ::ReleaseCapture();
        Follow(markup_.LeftUp(pointer_));
        return;
    }
    trace::Event(trace::kReleaseReceived);
    selection_.Release(button);
    if (::GetCapture() == hwnd())
        ::ReleaseCapture();

    CropRect crop = selection_.MakeCropRect();
    if (!selection_.IsLargeEnough()) {
        // A click, not a drag: the window outlined at the press, exactly as a drag over it (and
        // with Ctrl, or the markup tick, into markup on that rectangle as a drag would).
        if (button != kButtonLeft || !pressTarget_) {
            Unload();
            return;
        }
        crop = CropOf(pressTarget_->rect);
    }
    if (markup_.WantedAtRelease(ctrl)) {
        EnterMarkup(crop);
        return;
    }
    DeliverCrop(crop, false);
}

void CaptureOverlay::DeliverCrop(const CropRect& crop, bool marked) {
    // The crop is cut from the snapshot in memory, which never held the band, before the window
    // hides: the cut does not wait for the screen. The band goes with the window it was drawn on,
    // and the delivery's message boxes come once both have gone. Those and the print job let other
    // events run, the tray among them, and any of them may unload this overlay: nothing of the
    // window is used after it.
    const MarkedPicture marks{[this](DibSection& picture) { return markup_.TakeMarked(picture); },
                              [this](DibSection& picture) { markup_.Flatten(picture); }};
    output_.Deliver(
        crop, state_,
        [this] {
            ::ShowWindow(hwnd(), SW_HIDE);
            HideBand();
        },
        marked ? &marks : nullptr);
    Unload();
}

void CaptureOverlay::EnterMarkup(const CropRect& crop) {
    markupCrop_ = crop;
    const PixelRect band = ClipCropToSnapshot(crop, snapshot_.Width(), snapshot_.Height());
    // The band's dashes, its label and the magnifier go: the dimmed screen around the band shows its
    // edges, and nothing of the aids lies over the marks.
    aidsFrame_ = AidsFrame{};
    aidsFrame_.pointer = pointer_;
    scene_ = OverlayScene{};
    const DisplayMonitor* on = BandMonitor(band, monitorsOnClient_);
    markup_.Begin(
        band, {0, 0, snapshot_.Width(), snapshot_.Height()}, on ? *on : MonitorUnder(pointer_), pointer_,
        [this](std::span<const PixelRect> rects) {
            InvalidateRects(hwnd(), rects);
            markupRepaintAsked_ = true;
        },
        snapshot_.DC(), hwnd());
    trace::Event(trace::kMarkupOpened);
}

void CaptureOverlay::Follow(MarkupSession::Outcome outcome) {
    switch (outcome) {
    case MarkupSession::Outcome::Stay:
        break;
    case MarkupSession::Outcome::Deliver:
        DeliverCrop(markupCrop_, true);
        break;
    case MarkupSession::Outcome::Cancel:
        // As Esc elsewhere in the overlay: nothing delivered, no flag reset.
        Unload();
        break;
    }
}

PixelRect CaptureOverlay::OutlineInPixels(const Band& band) {
    const int left = static_cast<int>(std::lround(band.left));
    const int top = static_cast<int>(std::lround(band.top));
    return {left, top, left + static_cast<int>(std::lround(band.width)),
            top + static_cast<int>(std::lround(band.height))};
}

std::optional<PickTarget> CaptureOverlay::PointedTarget() const {
    if (!windows_.Taken())
        return std::nullopt;
    return windows_.TargetAt(pointer_, ::GetKeyState(VK_SHIFT) < 0, monitorsOnClient_);
}

std::optional<PickTarget> CaptureOverlay::PressedTarget() {
    // A press takes what the whole list says, however early it comes: the few milliseconds left
    // of the listing are the press's, not a move's.
    if (windows_.Listing()) {
        windows_.Finish();
        trace::Event(trace::kWindowListFinishedAtPress);
        WindowsListed();
    }
    return PointedTarget();
}

// The listing runs on this thread between the input, a slice at a time, each slice a posted
// message. The queue hands out posted messages before input and paints, so a slice that found
// input (or this window's paint) waiting, or stopped for it, would keep it waiting if it posted the
// next one: the next slice waits for a timer instead, whose message the queue hands out only once no
// input, paint or posted message is left. That costs the list ten milliseconds at each input that
// comes while it is listed, and it cannot stall: a timer comes whichever window the input was for.
void CaptureOverlay::ListWindows(WPARAM listing) {
    // A slice posted for an ended capture (or one whose list a press completed) has nothing to do.
    if (!loaded_ || listing != listings_ || !windows_.Listing())
        return;
    if (InputWaiting() || ::GetUpdateRect(hwnd(), nullptr, FALSE)) {
        ListWindowsLater(true);
        return;
    }
    LARGE_INTEGER start{};
    ::QueryPerformanceCounter(&start);
    bool inputWaiting = false;
    if (windows_.ListSome([&] {
            inputWaiting = InputWaiting();
            return inputWaiting || MicrosecondsSince(start) >= kListingSliceUs;
        })) {
        WindowsListed();
        return;
    }
    // Cleared meanwhile: the capture ended inside the wait that looked for input.
    if (windows_.Listing())
        ListWindowsLater(inputWaiting);
}

void CaptureOverlay::ListWindowsLater(bool afterInput) {
    if (!afterInput) {
        if (::PostMessageW(hwnd(), kListWindowsMessage, listings_, 0))
            return;
        trace::FailureLastError("window list", "PostMessageW");
    }
    // Should the timer fail too, the press that needs the list lists the rest at once.
    if (!::SetTimer(hwnd(), kListWindowsTimer, USER_TIMER_MINIMUM, nullptr))
        trace::FailureLastError("window list", "SetTimer");
}

void CaptureOverlay::WindowsListed() {
    trace::Event(trace::kWindowsListed);
    // Over a band opened into markup at once (the last region marked up) no aid is shown. The
    // outline's paint is not a pointer move's: a move not yet repainted stays the one traced.
    if (markup_.IsActive())
        return;
    const bool movePending = moveUnpainted_;
    LayOutAids();
    moveUnpainted_ = movePending;
}

const DisplayMonitor& CaptureOverlay::MonitorUnder(PixelPoint client) const {
    // GrabDesktop leaves at least one monitor for as long as the capture is loaded.
    return *MonitorAt(client, monitorsOnClient_);
}

void CaptureOverlay::LayOutAids() {
    if (!IsLoaded() || !snapshot_.IsHeld() || monitorsOnClient_.empty())
        return;
    const PixelRect client{0, 0, snapshot_.Width(), snapshot_.Height()};
    // Drawn at the size they have on the monitor under the pointer, and kept on that monitor.
    const DisplayMonitor& under = MonitorUnder(pointer_);
    painter_.SetDpi(under.dpi);
    const AidsMetrics& metrics = painter_.Metrics();
    OverlayScene next;
    AidsFrame frame;
    frame.pointer = pointer_;
    frame.dpi = painter_.Dpi();
    // Until a band shows: the window a click would take, with its size in the label (also while
    // pressed, so a click shows what it takes, and between Enter and Enter).
    std::optional<PickTarget> pointed;
    if (!band_.visible)
        pointed = PointedTarget();
    if (pointed) {
        frame.pick = pointed->rect;
        next.pick = pointed->rect;
    }
    if (band_.visible || pointed) {
        const PixelRect outline = band_.visible ? OutlineInPixels(band_) : pointed->rect;
        if (!outline.IsEmpty()) {
            if (band_.visible) {
                frame.outline = outline;
                next.outline = outline;
            }
            next.labelText = SizeLabelText(outline.Width(), outline.Height());
            const PixelPoint size = painter_.LabelSize(next.labelText);
            // The label goes with the band's corner, on that corner's monitor.
            const PixelRect& corner = MonitorUnder({outline.left, outline.top}).area;
            next.label = PlaceSizeLabel(outline, size.x, size.y, corner, metrics.labelGap);
            frame.label = next.label;
        }
    }
    next.magnifier = PlaceMagnifier(pointer_, painter_.InfoHeight(), under.area, client, metrics);
    next.position = PositionAndColourText(pointer_.x + virtualScreen_.left, pointer_.y + virtualScreen_.top,
                                          ColourAt(pointer_));
    frame.magnifier = next.magnifier->box;
    // Only the edges, label and magnifier that changed, at their old and new places: the rest of
    // the window shows the snapshot as it was.
    const std::vector<PixelRect> dirty = DirtyRects(aidsFrame_, frame);
    // All in one call: each is a trip to the window system, a dozen of them a move.
    InvalidateRects(hwnd(), dirty);
    // The trace's "pointer move repainted" marks the paint that shows this change.
    moveUnpainted_ = moveUnpainted_ || !dirty.empty();
    aidsFrame_ = frame;
    scene_ = std::move(next);
}

void CaptureOverlay::MirrorBand() {
    band_ = Band{selection_.bandLeft, selection_.bandTop, selection_.bandWidth, selection_.bandHeight,
                 selection_.bandVisible};
    LayOutAids();
}

void CaptureOverlay::HideBand() {
    band_.visible = false;
    LayOutAids();
}

void CaptureOverlay::ArrowKey(Arrow key) {
    // From where the last key put the pointer: the system's own idea of its place may still be an
    // earlier one (see ArrowAim). After a mouse move, from where the mouse put it.
    PixelPoint from;
    if (const std::optional<PixelPoint> aimed = aim_.Target()) {
        from = *aimed;
    } else {
        POINT at{};
        if (!::GetCursorPos(&at))
            return;
        from = {at.x, at.y};
    }
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    // Over the monitors, so a key never takes the pointer where no monitor shows it.
    const PixelPoint step =
        ArrowStep({from.x - virtualScreen_.left, from.y - virtualScreen_.top}, key, shift, monitorsOnClient_);
    const PixelPoint to{step.x + virtualScreen_.left, step.y + virtualScreen_.top};
    if (to == from)
        return;
    if (!::SetCursorPos(to.x, to.y)) {
        trace::FailureLastError("arrow key", "SetCursorPos");
        return;
    }
    aim_.Stepped(from, to, ::GetTickCount());
    // Handled as the move it is at once, with the buttons held: the window system's own report of
    // the new place may come late or not at all, and a second move to the same place changes nothing.
    MouseMove(ButtonsDown(), static_cast<float>(to.x - virtualScreen_.left),
              static_cast<float>(to.y - virtualScreen_.top));
}

void CaptureOverlay::CornerKey(bool ctrl) {
    // The band without a mouse: the first key is a left press at the pointer (the magnifier's
    // pixel), the second the left release. In between the band follows every report of the
    // pointer, the arrow keys' and the mouse's alike, as a drag does: the same two pixels give the
    // same capture either way. A mouse press meanwhile starts the band again from there, and a
    // key during a mouse drag ends it as the mouse's release would.
    if (!selection_.dragging) {
        pressTarget_ = PressedTarget();
        selection_.Press(kButtonLeft, static_cast<float>(pointer_.x), static_cast<float>(pointer_.y));
        return;
    }
    MouseUp(kButtonLeft, ctrl);
}

std::wstring CaptureOverlay::ColourAt(PixelPoint client) const {
    if (!snapshot_.IsHeld() || client.x < 0 || client.y < 0 || client.x >= snapshot_.Width() ||
        client.y >= snapshot_.Height())
        return {};
    const COLORREF c = ::GetPixel(snapshot_.DC(), client.x, client.y);
    if (c == CLR_INVALID)
        return {};
    return ColourText(GetRValue(c), GetGValue(c), GetBValue(c));
}

void CaptureOverlay::ColourKey() {
    // The magnifier's crosshair pixel: the one its strip names.
    const std::wstring colour = ColourAt(pointer_);
    if (colour.empty())
        return;
    // Hidden first, like a delivery: the clipboard's retries and any message come after.
    Unload();
    output_.DeliverColour(colour);
}

void CaptureOverlay::Paint() {
    {
        PaintDC paint(hwnd());
        const RECT& dirty = paint.dirty();
        if (markup_.IsActive() && snapshot_.IsHeld()) {
            // The markup repaints each rectangle of what changed, not their bounding box: an arrow
            // dragged across the band changes two thin strips, not the band.
            std::vector<PixelRect> rects = PaintRects(hwnd(), paint.get());
            if (rects.empty())
                rects.push_back({dirty.left, dirty.top, dirty.right, dirty.bottom});
            markup_.Paint(paint.get(), snapshot_.DC(), rects);
        } else if (snapshot_.IsHeld()) {
            ::BitBlt(paint.get(), dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
                     snapshot_.DC(), dirty.left, dirty.top, SRCCOPY);
            painter_.Paint(paint.get(), snapshot_.DC(), scene_,
                           {dirty.left, dirty.top, dirty.right, dirty.bottom});
        }
    }
    // Traced once the paint has ended (EndPaint hands the window's new pixels on), as the floors
    // time their paints to the end of theirs.
    if (!painted_) {
        // The opening's aids are part of the first paint, not a pointer move.
        painted_ = true;
        moveUnpainted_ = false;
        trace::Event(trace::kOverlayFirstPainted);
        // The frozen desktop is on the screen: now the windows it shows are listed for the outline,
        // a slice at a time between the input (ListWindows).
        windows_.Begin(virtualScreen_);
        ++listings_;
        if (windows_.Taken())
            WindowsListed();
        else
            ListWindowsLater(false);
    } else if (moveUnpainted_) {
        moveUnpainted_ = false;
        trace::Event(trace::kPointerMoveRepainted);
    }
}

bool CaptureOverlay::TakesInput() const {
    // The kept window outlives its captures. Real input never reaches it hidden, but posted and
    // sent messages do (automation and accessibility tools): without a capture there is no menu to
    // open and no band to drag, and a hidden window must not take the mouse from the desktop.
    return loaded_ && ::IsWindowVisible(hwnd());
}

LRESULT CaptureOverlay::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsInputMessage(msg) && !TakesInput())
        return Window::HandleMessage(msg, wParam, lParam);
    // Past 32767 pixels the message's 16-bit coordinates wrap; the pointer's last place tells which
    // of the numbers with those bits it is.
    const auto clientX = [&] {
        return static_cast<float>(
            UnwrapMouseCoordinate(static_cast<std::int16_t>(GET_X_LPARAM(lParam)), pointer_.x));
    };
    const auto clientY = [&] {
        return static_cast<float>(
            UnwrapMouseCoordinate(static_cast<std::int16_t>(GET_Y_LPARAM(lParam)), pointer_.y));
    };
    switch (msg) {
    case WM_ERASEBKGND:
        // Paint covers every dirty pixel from the snapshot; erasing first would only flicker.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case kListWindowsMessage:
        ListWindows(wParam);
        return 0;
    case WM_TIMER:
        if (wParam != kListWindowsTimer)
            break;
        ::KillTimer(hwnd(), kListWindowsTimer);
        ListWindows(listings_);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            Activate();
        break;
    case WM_LBUTTONDOWN:
        MouseDown(kButtonLeft, clientX(), clientY());
        return 0;
    case WM_RBUTTONDOWN:
        MouseDown(kButtonRight, clientX(), clientY());
        return 0;
    case WM_MBUTTONDOWN:
        MouseDown(kButtonMiddle, clientX(), clientY());
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(ButtonsHeld(wParam), clientX(), clientY());
        return 0;
    case WM_LBUTTONUP:
        MouseUp(kButtonLeft, (wParam & MK_CONTROL) != 0);
        return 0;
    case WM_RBUTTONUP:
        MouseUp(kButtonRight, false);
        return 0;
    case WM_MBUTTONUP:
        MouseUp(kButtonMiddle, false);
        return 0;
    case WM_MOUSEWHEEL:
        if (markup_.IsActive()) {
            const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
            // A fine wheel's part of a notch still counts as one.
            const int notches = delta / WHEEL_DELTA != 0 ? delta / WHEEL_DELTA : (delta > 0) - (delta < 0);
            Follow(markup_.Wheel(notches));
            return 0;
        }
        break;
    case WM_CHAR:
        if (markup_.IsActive()) {
            Follow(markup_.Character(static_cast<wchar_t>(wParam)));
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (markup_.IsActive() && wParam != VK_LEFT && wParam != VK_RIGHT && wParam != VK_UP &&
            wParam != VK_DOWN) {
            Follow(markup_.KeyDown(wParam, ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0,
                                   (lParam & kKeyWasDown) != 0));
            return 0;
        }
        switch (wParam) {
        case VK_ESCAPE:
            // Abandoned like a selection too small: nothing delivered, no flag reset.
            Unload();
            return 0;
        case VK_RETURN:
        case VK_SPACE:
            // A key held down repeats; only its first press counts, or holding Enter would set the
            // first corner and deliver at once.
            if (!(lParam & kKeyWasDown))
                CornerKey(::GetKeyState(VK_CONTROL) < 0);
            return 0;
        case VK_LEFT:
            ArrowKey(Arrow::Left);
            return 0;
        case VK_RIGHT:
            ArrowKey(Arrow::Right);
            return 0;
        case VK_UP:
            ArrowKey(Arrow::Up);
            return 0;
        case VK_DOWN:
            ArrowKey(Arrow::Down);
            return 0;
        case VK_SHIFT:
            LayOutAids(); // the outline goes to the control under the pointer
            return 0;
        case 'C':
            if (!(lParam & kKeyWasDown))
                ColourKey();
            return 0;
        default:
            break;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SHIFT && !markup_.IsActive()) {
            LayOutAids(); // and back to its window
            return 0;
        }
        break;
    default:
        break;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace tarnwick
