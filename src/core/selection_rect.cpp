#include "core/selection_rect.h"

#include "core/rounding.h"

#include <cmath>
#include <limits>

namespace tarnwick {

void SelectionRect::Reset() {
    bandVisible = false;
    bandWidth = 0.0f;
    bandHeight = 0.0f;
    dragging = false;
}

bool SelectionRect::Press(std::int16_t button, float x, float y) {
    // The right button belongs to the tray menu, so it must not disturb a drag in progress.
    if (button == kButtonRight)
        return false;
    dragging = true;
    startX = x;
    startY = y;
    return true;
}

void SelectionRect::Move(std::int16_t buttons, float x, float y) {
    // Only the right button alone is ignored. A move that reports no button held (a release the
    // overlay never saw) or left and right together still steers a drag in progress.
    if (buttons == kButtonRight)
        return;
    currentX = x;
    currentY = y;
    if (!dragging)
        return;
    bandWidth = std::fabs(currentX - startX);
    bandHeight = std::fabs(currentY - startY);
    bandVisible = true;
    // On an axis where the two points coincide no case applies and the corner stays where it was;
    // the band then has a zero side and can never pass IsLargeEnough, so the stale corner is harmless.
    if (currentX > startX && currentY > startY) {
        bandTop = startY;
        bandLeft = startX;
    } else if (currentX > startX && currentY < startY) {
        bandTop = currentY;
        bandLeft = startX;
    } else if (currentX < startX && currentY < startY) {
        bandTop = currentY;
        bandLeft = currentX;
    } else if (currentX < startX && currentY > startY) {
        bandTop = startY;
        bandLeft = currentX;
    }
}

bool SelectionRect::Release(std::int16_t button) {
    if (button == kButtonRight)
        return false;
    // A release without a press in this overlay is normal: the press may have opened it.
    dragging = false;
    return true;
}

CropRect SelectionRect::MakeCropRect() const {
    CropRect crop;
    crop.left = RoundHalfEven<std::int16_t>(bandLeft);
    crop.top = RoundHalfEven<std::int16_t>(bandTop);
    crop.width = RoundHalfEven<std::int16_t>(bandWidth);
    crop.height = RoundHalfEven<std::int16_t>(bandHeight);
    return crop;
}

bool SelectionRect::IsLargeEnough() const {
    // The unrounded sizes decide: a 1.6-pixel band rounds to 2 but is still too small.
    const bool wideEnough = bandWidth >= static_cast<float>(kMinCropSize);
    const bool highEnough = bandHeight >= static_cast<float>(kMinCropSize);
    return wideEnough && highEnough;
}

} // namespace tarnwick
