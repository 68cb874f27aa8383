#pragma once
// Rounding to whole numbers the one way the program uses: to the nearest, a tie going to the even
// neighbour, saturated at the ends of the target type.
#include <cmath>
#include <limits>

namespace tarnwick {

// NaN gives 0; infinities and values beyond the type give its least or greatest value.
template <typename Int>
Int RoundHalfEven(float value) {
    const double d = value; // every float is exact as a double, so the tie test below is exact too
    if (std::isnan(d))
        return 0;
    // Not nearbyint: that would depend on the floating-point environment's rounding mode. Not
    // floor(v + 0.5) either: in float, 0.49999997 + 0.5 already rounds up to 1.
    const double below = std::floor(d);
    const double fraction = d - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    // Clamped before the cast, which would be undefined out of range (an infinity's fraction is
    // NaN, so it arrives here unchanged). A tie next to the top, such as 32766.5 for 16 bits, went
    // to the even value below and stays inside.
    if (rounded >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(rounded);
}

} // namespace tarnwick
