#pragma once
// OneClik, the capture overlay: loaded for one capture and unloaded at its end. The object itself
// lives as long as the program; "loaded" means its window exists and it holds a snapshot.
#include <windows.h>

#include <cstdint>

#include "capture/desktop_folder.h"
#include "capture/desktop_snapshot.h"
#include "capture/print_job.h"
#include "core/desktop_geometry.h"
#include "core/selection_rect.h"
#include "platform/window.h"
#include "services/app_context.h"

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

    explicit OneClik(AppContext& context);
    ~OneClik() override;

    // IOverlay
    void Open(bool focusAndProcessMessages) override;
    void Unload() override;
    bool IsLoaded() const override { return Window::IsLoaded(); }
    void UnloadPrintWindow() override;

    const cSelectionRect& Selection() const { return selection_; }
    const Band& RubberBand() const { return shRect_; }
    // The area the overlay covers, in screen pixels (valid while loaded).
    const PixelRect& VirtualScreen() const { return virtualScreen_; }
    const Get_Desktop_Dir& DesktopDirState() const { return desktopDir_; }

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
    RECT OutlineInPixels(const Band& band) const;

    AppContext& context_;
    Get_Desktop_Dir desktopDir_;
    frmPrint printWindow_;

    // Per capture: released whenever the window goes.
    PixelRect virtualScreen_{};
    DesktopSnapshot snapshot_;
    cSelectionRect selection_;
    Band shRect_;
    bool painted_ = false;
};

} // namespace tarnwick
