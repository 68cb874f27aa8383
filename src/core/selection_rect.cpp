#include "core/selection_rect.h"

#include <cmath>
#include <limits>

namespace tarnwick {

std::int16_t RoundHalfEven16(float v) {
    constexpr double kMin = std::numeric_limits<std::int16_t>::min();
    constexpr double kMax = std::numeric_limits<std::int16_t>::max();
    const double d = v; // every float is exact as a double, so the tie test below is exact too
    if (std::isnan(d))
        return 0;
    // Clamping first keeps infinities and huge values away from the cast, which would be undefined.
    if (d <= kMin)
        return std::numeric_limits<std::int16_t>::min();
    if (d >= kMax)
        return std::numeric_limits<std::int16_t>::max();
    // Not nearbyint: that would depend on the floating-point environment's rounding mode. Not
    // floor(v + 0.5) either: in float, 0.49999997 + 0.5 already rounds up to 1.
    const double below = std::floor(d);
    const double fraction = d - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    // 32766.5 and the like stay inside: the tie goes to the even 32766, and 32767 itself was
    // caught above.
    return static_cast<std::int16_t>(rounded);
}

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
    crop.Left = RoundHalfEven16(BandLeft);
    crop.Top = RoundHalfEven16(BandTop);
    crop.Width = RoundHalfEven16(BandWidth);
    crop.Height = RoundHalfEven16(BandHeight);
    return crop;
}

bool cSelectionRect::IsLargeEnough() const {
    // The unrounded sizes decide: a 1.6-pixel band rounds to 2 but is still too small.
    const bool wideEnough = BandWidth >= static_cast<float>(MinCropSize);
    const bool highEnough = BandHeight >= static_cast<float>(MinCropSize);
    return wideEnough && highEnough;
}

} // namespace tarnwick
