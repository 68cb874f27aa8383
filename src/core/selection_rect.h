#pragma once
// The rubber band of one capture: press point, current point, the band between them and, at
// release, the crop rectangle in whole pixels with its minimum-size verdict.
#include <cstdint>

namespace tarnwick {

// Mouse buttons as the overlay reports them; a move reports the sum of the buttons held.
inline constexpr std::int16_t kButtonLeft = 1;
inline constexpr std::int16_t kButtonRight = 2;
inline constexpr std::int16_t kButtonMiddle = 4;

inline constexpr int kMinCropSize = 2;

struct CropRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    bool operator==(const CropRect&) const = default;
};

class SelectionRect {
  public:
    // The band's layout position and size, as the overlay's rubber band starts.
    static constexpr float kLayoutLeft = 24.0f;
    static constexpr float kLayoutTop = 15.0f;
    static constexpr float kLayoutSize = 13.0f;

    void Reset();
    // True if a drag started; false for the right button (nothing changes).
    bool Press(std::int16_t button, float x, float y);
    void Move(std::int16_t buttons, float x, float y);
    // False for the right button (nothing changes); true otherwise.
    bool Release(std::int16_t button);
    CropRect MakeCropRect() const;
    // Both unrounded band sizes at least kMinCropSize.
    bool IsLargeEnough() const;

    float startX = 0.0f;
    float startY = 0.0f;
    float currentX = 0.0f;
    float currentY = 0.0f;
    bool dragging = false;
    float bandLeft = kLayoutLeft;
    float bandTop = kLayoutTop;
    float bandWidth = kLayoutSize;
    float bandHeight = kLayoutSize;
    bool bandVisible = false;
};

} // namespace tarnwick
