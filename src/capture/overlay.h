#pragma once
// CaptureOverlay, the capture overlay: loaded for one capture and unloaded at its end. The object itself
// lives as long as the program; "loaded" means a capture is open: its window is shown (or hidden for
// the delivery) and it holds a snapshot.
//
// The window is made at the first capture and kept, hidden, between captures: making a full-screen
// window for every capture cost several milliseconds before its first paint (under Wine, a new x
// window, and a first show that sets up all of it). A hidden overlay is not loaded: it holds no
// snapshot, no capture and no state of the last capture, and shows nothing on the screen. (Wine
// still gives the window a new surface at every show: it drops a hidden window's surface.)
//
// Over the snapshot it draws the aiming aids (core/overlay_aids.h, capture/overlay_painter.h): the
// two-tone band, its size beside it, and a magnifier at the pointer from the moment it opens. They
// are drawn on the window only; the crop is cut from the snapshot, which never holds them. A pointer
// move repaints only what changed. The arrow keys move the pointer itself (one pixel, ten with
// Shift), so a drag steered by them is the mouse's own drag; Enter or Space sets the band's first
// corner at the pointer and, pressed again, delivers it, so a capture needs no mouse at all.
//
// Before the first press the window under the pointer is outlined (WindowList, listed after the
// first paint a slice at a time between the input, see ListWindows), with Shift its deepest child
// control, and over the bare desktop the monitor; a click (a band smaller than kMinCropSize) or
// Enter twice without moving takes that rectangle as a drag over it would, markup included. Until
// the list is complete nothing is outlined; a press meanwhile lists the rest at once.
//
// A release with Ctrl held (Ctrl+Enter or Ctrl+Space for the keyboard's), or every release with
// "Mark Up Before Delivering" ticked, opens markup on the band instead (capture/markup_session.h):
// from then on the session has the window's input and paint, the arrow keys still move the
// pointer, and its Enter delivers the band with its marks drawn into the cut-out.
//
// Nested message loops: other window events (a tray press, a menu command, Exit) can run inside
// these calls, and any of them may unload the overlay. Each caller checks IsLoaded() afterwards
// before it touches the window again:
//   - Open: the message processing after the focus (a tray press), and the one inside Load before
//     the snapshot;
//   - MouseMove: the message processing after every move of the band;
//   - MouseUp and a markup's Enter: the delivery's message boxes and the print job (its own
//     message processing and message boxes), which CaptureOutput runs;
//   - MouseDown with the right button: the tray menu's loop, which unloads the overlay first.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "capture/markup_session.h"
#include "capture/overlay_control.h"
#include "capture/overlay_painter.h"
#include "capture/window_list.h"
#include "core/desktop_geometry.h"
#include "core/overlay_aids.h"
#include "core/selection_rect.h"
#include "platform/monitors.h"
#include "platform/window.h"

namespace tarnwick {

class CaptureOutput;
class DesktopSnapshot;
class IMessageBox;
class IMessagePump;
struct CaptureFlags;

class CaptureOverlay final : public Window, public IOverlay {
  public:
    static constexpr const wchar_t* kClassName = L"TarnwickOneClik";
    // The window has no title bar; the caption only names it to tools that list windows.
    static constexpr const wchar_t* kCaption = L"Form1";
    static constexpr UINT kTopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW;
    // Posted to itself for the window list's next slice; wParam is the listing's number. The
    // timer brings the next slice after the input that came first.
    static constexpr UINT kListWindowsMessage = WM_APP + 1;
    static constexpr UINT_PTR kListWindowsTimer = 1;

    // The on-screen rubber band, in window units, as the band of the selection was last mirrored.
    struct Band {
        float left = SelectionRect::kLayoutLeft;
        float top = SelectionRect::kLayoutTop;
        float width = SelectionRect::kLayoutSize;
        float height = SelectionRect::kLayoutSize;
        bool visible = false;
    };

    // `snapshot` holds the frozen desktop of each capture; `output` ends a capture at the release
    // (and must cut from the same snapshot); `monitors` says where the aids may go and at what size;
    // `markup` marks a band before its delivery; `windowQuestions` stands in for the desktop's
    // windows (a test's; none: the desktop's own).
    CaptureOverlay(HINSTANCE instance, CaptureFlags& state, IMessageBox& messages, IMessagePump& pump,
                   DesktopSnapshot& snapshot, CaptureOutput& output, const IDisplayMonitors& monitors,
                   MarkupSession& markup, IWindowQuestions* windowQuestions = nullptr);
    ~CaptureOverlay() override;

    // IOverlay
    void Open(ITrayMenu& menu, bool focusAndProcessMessages) override;
    bool OpenMarkingUp(ITrayMenu& menu, bool focusAndProcessMessages, const PixelRect& screenRect) override;
    void Unload() override;
    bool IsLoaded() const override { return loaded_; }
    bool IsCapturing() const override;

    const SelectionRect& Selection() const { return selection_; }
    const Band& RubberBand() const { return band_; }
    // The area the overlay covers, in screen pixels (valid while loaded).
    const PixelRect& VirtualScreen() const { return virtualScreen_; }
    // The monitors as this capture lays its aids out on them (client pixels).
    const std::vector<DisplayMonitor>& Monitors() const { return monitorsOnClient_; }
    // The aids as last laid out (client pixels): what the window shows over the snapshot.
    const AidsFrame& Aids() const { return aidsFrame_; }
    const OverlayScene& Scene() const { return scene_; }

  private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override;

    bool Load();
    // Loaded and shown: a capture the user can see, and so the only state in which input counts.
    bool TakesInput() const;
    bool MakeWindow();
    // The end of a capture, by Unload or by the window's destruction: everything of it released.
    void EndCapture();
    bool GrabDesktop();
    void Activate();
    void MouseDown(std::int16_t button, float x, float y);
    void MouseMove(std::int16_t button, float x, float y);
    // `ctrl`: Ctrl was held at the release, which opens markup instead of delivering.
    void MouseUp(std::int16_t button, bool ctrl);
    void ArrowKey(Arrow key);
    // Enter or Space: the band's first corner, then its delivery (with Ctrl, its markup).
    void CornerKey(bool ctrl);
    // The crop delivered; with `marked`, the markup's marks drawn into it first.
    void DeliverCrop(const CropRect& crop, bool marked);
    void EnterMarkup(const CropRect& crop);
    // What the window does after the markup session has had an input.
    void Follow(MarkupSession::Outcome outcome);
    // What a click at the pointer takes now (Shift held: the control under it); none until the
    // windows are listed.
    std::optional<PickTarget> PointedTarget() const;
    // What a press at the pointer takes: the windows not yet asked about are listed first.
    std::optional<PickTarget> PressedTarget();
    // One slice of the window list, for the listing numbered `listing`.
    void ListWindows(WPARAM listing);
    // The next slice asked for: posted, or with `afterInput` after the input waiting.
    void ListWindowsLater(bool afterInput);
    // The list is complete: the outline shows from the next paint.
    void WindowsListed();
    // C: the colour of the pixel under the pointer on the clipboard as text, and the capture ends.
    void ColourKey();
    // "#RRGGBB" of that client pixel of the snapshot; empty off it.
    std::wstring ColourAt(PixelPoint client) const;
    void Paint();

    // Copies the selection's band onto shRect and the pointer's place onto the aids, and repaints
    // only what changed.
    void MirrorBand();
    void HideBand();
    void LayOutAids();
    // The monitor of that client pixel (the nearest one for space no monitor shows).
    const DisplayMonitor& MonitorUnder(PixelPoint client) const;
    static PixelRect OutlineInPixels(const Band& band);

    HINSTANCE instance_;
    CaptureFlags& state_;
    IMessageBox& messages_;
    IMessagePump& pump_;
    DesktopSnapshot& snapshot_;
    CaptureOutput& output_;
    const IDisplayMonitors& monitors_;
    MarkupSession& markup_;
    // Its font and brush are made once, not per capture.
    OverlayPainter painter_;

    // From Load to EndCapture.
    bool loaded_ = false;
    // Counts the openings, so a Load can tell whether the capture loaded is still its own.
    std::uint32_t openings_ = 0;
    // Per capture: released at its end.
    ITrayMenu* menu_ = nullptr;
    PixelRect virtualScreen_{};
    // The monitors of this capture, in client pixels; never empty while loaded.
    std::vector<DisplayMonitor> monitorsOnClient_;
    SelectionRect selection_;
    // The crop the markup session marks, from its opening to the delivery.
    CropRect markupCrop_{};
    // A rectangle (screen pixels) the next Open releases into markup before its first paint.
    std::optional<PixelRect> markUpOnOpen_;
    Band band_;
    // The pointer in client pixels, as the last mouse event (or the open) placed it.
    PixelPoint pointer_;
    // Where the arrow keys put the pointer (screen pixels), and which report of its place is stale.
    ArrowAim aim_;
    AidsFrame aidsFrame_;
    OverlayScene scene_;
    bool painted_ = false;
    // A pointer move whose repaint has not been traced yet.
    bool moveUnpainted_ = false;
    // The markup asked for a repaint since this was last cleared (a pointer move's, when it moved a mark).
    bool markupRepaintAsked_ = false;
    // The windows as the capture opened over them, and what the outline showed at the last press.
    WindowList windows_;
    // Counts the listings, so a slice posted for an ended one is told from the current one's.
    WPARAM listings_ = 0;
    std::optional<PickTarget> pressTarget_;
};

} // namespace tarnwick
