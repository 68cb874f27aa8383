#pragma once
// OneClik, the capture overlay: loaded for one capture and unloaded at its end. The object itself
// lives as long as the program; "loaded" means its window exists and it holds a snapshot.
//
// Nested message loops: other window events (a tray press, a menu command, Exit) can run inside
// these calls, and any of them may unload the overlay. Each caller checks IsLoaded() afterwards
// before it touches the window again:
//   - Open: the message processing after the focus (a tray press), and the one inside Load before
//     the snapshot;
//   - MouseMove: the message processing after every move of the band;
//   - MouseUp: the delivery's message boxes and the print job (its own message processing and
//     message boxes);
//   - MouseDown with the right button: the tray menu's loop, which unloads the overlay first.
#include <windows.h>

#include <cstdint>

#include "capture/deliver_capture.h"
#include "capture/desktop_snapshot.h"
#include "capture/overlay_control.h"
#include "capture/print_job.h"
#include "core/desktop_geometry.h"
#include "core/selection_rect.h"
#include "platform/window.h"
#include "services/capture_services.h"
#include "services/services.h"

namespace tarnwick {

class OneClik final : public Window, public IOverlay {
  public:
    static constexpr const wchar_t* kClassName = L"TarnwickOneClik";
    // The window has no title bar; the caption only names it to tools that list windows.
    static constexpr const wchar_t* kCaption = L"Form1";
    static constexpr UINT kTopmostFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW;

    // The on-screen rubber band, in window units, as the band of the selection was last mirrored.
    struct Band {
        float left = cSelectionRect::kLayoutLeft;
        float top = cSelectionRect::kLayoutTop;
        float width = cSelectionRect::kLayoutSize;
        float height = cSelectionRect::kLayoutSize;
        bool visible = false;
    };

    // The clipboard is emptied when the overlay opens; `printWindow` prints a print-mode capture.
    OneClik(HINSTANCE instance, ShowInTray& state, IClipboard& clipboard, IMessagePump& pump,
            CaptureDelivery& delivery, frmPrint& printWindow);
    ~OneClik() override;

    // IOverlay
    void Open(ITrayMenu& menu, bool focusAndProcessMessages) override;
    void Unload() override;
    bool IsLoaded() const override { return Window::IsLoaded(); }
    void UnloadPrintWindow() override;

    const cSelectionRect& Selection() const { return selection_; }
    const Band& RubberBand() const { return shRect_; }
    // The area the overlay covers, in screen pixels (valid while loaded).
    const PixelRect& VirtualScreen() const { return virtualScreen_; }

  private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override;

    bool Load();
    bool GrabDesktop();
    void Activate();
    void MouseDown(std::int16_t Button, float X, float Y);
    void MouseMove(std::int16_t Button, float X, float Y);
    void MouseUp(std::int16_t Button);
    void Paint();

    // Copies the selection's band onto shRect and repaints only the outlines that changed.
    void MirrorBand();
    void HideBand();
    void InvalidateOutline(const Band& band);
    static RECT OutlineInPixels(const Band& band);

    HINSTANCE instance_;
    ShowInTray& state_;
    IClipboard& clipboard_;
    IMessagePump& pump_;
    CaptureDelivery& delivery_;
    frmPrint& printWindow_;

    // Per capture: released whenever the window goes.
    ITrayMenu* menu_ = nullptr;
    PixelRect virtualScreen_{};
    DesktopSnapshot snapshot_;
    cSelectionRect selection_;
    Band shRect_;
    bool painted_ = false;
};

} // namespace tarnwick
