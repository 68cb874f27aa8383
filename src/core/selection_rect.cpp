#include "core/selection_rect.h"

#include "core/rounding.h"

#include <cmath>
#include <limits>

namespace tarnwick {

void cSelectionRect::Reset() {
    BandVisible = false;
    BandWidth = 0.0f;
    BandHeight = 0.0f;
    Dragging = false;
}

bool cSelectionRect::Press(std::int16_t Button, float X, float Y) {
    // The right button belongs to the tray menu, so it must not disturb a drag in progress.
    if (Button == kButtonRight)
        return false;
    Dragging = true;
    StartX = X;
    StartY = Y;
    return true;
}

void cSelectionRect::Move(std::int16_t Buttons, float X, float Y) {
    // Only the right button alone is ignored. A move that reports no button held (a release the
    // overlay never saw) or left and right together still steers a drag in progress.
    if (Buttons == kButtonRight)
        return;
    CurX = X;
    CurY = Y;
    if (!Dragging)
        return;
    BandWidth = std::fabs(CurX - StartX);
    BandHeight = std::fabs(CurY - StartY);
    BandVisible = true;
    // On an axis where the two points coincide no case applies and the corner stays where it was;
    // the band then has a zero side and can never pass IsLargeEnough, so the stale corner is harmless.
    if (CurX > StartX && CurY > StartY) {
        BandTop = StartY;
        BandLeft = StartX;
    } else if (CurX > StartX && CurY < StartY) {
        BandTop = CurY;
        BandLeft = StartX;
    } else if (CurX < StartX && CurY < StartY) {
        BandTop = CurY;
        BandLeft = CurX;
    } else if (CurX < StartX && CurY > StartY) {
        BandTop = StartY;
        BandLeft = CurX;
    }
}

bool cSelectionRect::Release(std::int16_t Button) {
    if (Button == kButtonRight)
        return false;
    // A release without a press in this overlay is normal: the press may have opened it.
    Dragging = false;
    return true;
}

CropRect cSelectionRect::MakeCropRect() const {
    CropRect crop;
    crop.Left = RoundHalfEven<std::int16_t>(BandLeft);
    crop.Top = RoundHalfEven<std::int16_t>(BandTop);
    crop.Width = RoundHalfEven<std::int16_t>(BandWidth);
    crop.Height = RoundHalfEven<std::int16_t>(BandHeight);
    return crop;
}

bool cSelectionRect::IsLargeEnough() const {
    // The unrounded sizes decide: a 1.6-pixel band rounds to 2 but is still too small.
    const bool wideEnough = BandWidth >= static_cast<float>(MinCropSize);
    const bool highEnough = BandHeight >= static_cast<float>(MinCropSize);
    return wideEnough && highEnough;
}

} // namespace tarnwick
