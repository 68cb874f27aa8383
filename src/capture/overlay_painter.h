#pragma once
// Draws the overlay's aiming aids (the two-tone band, the size label, the magnifier) onto the
// overlay's paint DC, over the snapshot the overlay has already painted there, at the size they
// have on the monitor's DPI (core/overlay_aids.h gives the lengths). The snapshot's DC is
// only ever read (the magnifier's pixels come from it), so nothing drawn here can reach a capture.
#include <windows.h>

#include <optional>
#include <string>

#include "core/overlay_aids.h"
#include "platform/dpi.h"
#include "platform/handles.h"

namespace tarnwick {

// One frame of aids, in client pixels. Empty rectangles and an absent magnifier draw nothing.
struct OverlayScene {
    PixelRect outline;
    PixelRect label;
    std::wstring labelText;
    std::optional<Magnifier> magnifier;
    std::wstring position;
    // The window a click would take (before the first press), drawn solid and thick in kPick.
    PixelRect pick{};
};

class OverlayPainter {
  public:
    static constexpr COLORREF kDark = RGB(0, 0, 0);
    static constexpr COLORREF kLight = RGB(255, 255, 255);
    static constexpr COLORREF kPick = RGB(0, 120, 215);
    // Between a label's text and its edge, at 96 DPI.
    static constexpr int kPadX = 4;
    static constexpr int kPadY = 1;
    // The label font's height in pixels at 96 DPI (9 points).
    static constexpr int kFontHeight = 12;

    explicit OverlayPainter(UINT dpi = kBaseDpi);
    OverlayPainter(const OverlayPainter&) = delete;
    OverlayPainter& operator=(const OverlayPainter&) = delete;

    // Draws for a monitor of that DPI from now on: font, dashes and magnifier at its size. Cheap
    // when the DPI is the one already set.
    void SetDpi(UINT dpi);
    UINT Dpi() const { return dpi_; }
    const AidsMetrics& Metrics() const { return metrics_; }

    // The label's size for that text, padding included.
    PixelPoint LabelSize(const std::wstring& text) const;
    // The magnifier's position strip: one line of the label font.
    int InfoHeight() const { return lineHeight_ + 2 * padY_; }

    void Paint(HDC target, HDC snapshot, const OverlayScene& scene) const;

  private:
    void PaintBand(HDC target, const PixelRect& outline) const;
    void PaintPick(HDC target, const PixelRect& pick) const;
    void PaintText(HDC target, const PixelRect& box, const std::wstring& text, bool centred) const;
    void PaintMagnifier(HDC target, HDC snapshot, const Magnifier& m) const;

    UINT dpi_ = 0;
    AidsMetrics metrics_;
    int padX_ = kPadX;
    int padY_ = kPadY;
    unique_hfont font_;
    // Dashes of both tones, tiled from the DC's origin.
    unique_hbrush dashes_;
    unique_hbrush pickBrush_;
    // A DC of its own for measuring, so the measure needs no paint under way.
    unique_hdc measure_;
    std::optional<SelectObjectGuard> measureFont_;
    int lineHeight_ = 0;
};

} // namespace tarnwick
