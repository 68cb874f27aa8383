#pragma once
// The rubber band of one capture: press point, current point, the band between them and, at
// release, the crop rectangle in whole pixels with its minimum-size verdict.
#include <cstdint>

namespace tarnwick {

// Mouse buttons as the overlay reports them; a move reports the sum of the buttons held.
inline constexpr std::int16_t kButtonLeft = 1;
inline constexpr std::int16_t kButtonRight = 2;
inline constexpr std::int16_t kButtonMiddle = 4;

inline constexpr int MinCropSize = 2;

struct CropRect {
    std::int16_t Left = 0;
    std::int16_t Top = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    bool operator==(const CropRect&) const = default;
};

class cSelectionRect {
  public:
    // The band's layout position and size, as the overlay's rubber band starts.
    static constexpr float kLayoutLeft = 24.0f;
    static constexpr float kLayoutTop = 15.0f;
    static constexpr float kLayoutSize = 13.0f;

    void Reset();
    // True if a drag started; false for the right button (nothing changes).
    bool Press(std::int16_t Button, float X, float Y);
    void Move(std::int16_t Buttons, float X, float Y);
    // False for the right button (nothing changes); true otherwise.
    bool Release(std::int16_t Button);
    CropRect MakeCropRect() const;
    // Both unrounded band sizes at least MinCropSize.
    bool IsLargeEnough() const;

    float StartX = 0.0f;
    float StartY = 0.0f;
    float CurX = 0.0f;
    float CurY = 0.0f;
    bool Dragging = false;
    float BandLeft = kLayoutLeft;
    float BandTop = kLayoutTop;
    float BandWidth = kLayoutSize;
    float BandHeight = kLayoutSize;
    bool BandVisible = false;
};

} // namespace tarnwick
