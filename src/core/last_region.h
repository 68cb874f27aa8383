#pragma once
// The last delivered band as the settings store keeps it, so "Capture Last Region" survives a
// restart: "left,top,right,bottom" in screen pixels (right and bottom one past the last pixel, as
// everywhere in core/desktop_geometry.h).
#include <optional>
#include <string>
#include <string_view>

#include "core/desktop_geometry.h"

namespace tarnwick {

// Exactly what RegionText writes: four decimal whole numbers, each optionally negative, separated
// by single commas, with no blanks, that fit an int and make a rectangle of at least one pixel.
// Anything else (a hand-edited value, a truncated one, another type read as empty) is no region.
std::optional<PixelRect> ParseRegion(std::wstring_view text);
std::wstring RegionText(const PixelRect& region);

} // namespace tarnwick
