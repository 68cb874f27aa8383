#pragma once
// A picture in which every pixel differs from every other one, so a copy that is shifted by one
// pixel or one row, flipped, mirrored or cut at the wrong width fails a pixel-by-pixel comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "win/support/capture_test_support.h"

namespace tarnwick::pixel_pattern {

// Unique for pictures up to 4096 × 4096 pixels: x in the low twelve bits, y above it, both
// scrambled by `seed` so two pictures made with different seeds differ at every pixel too.
inline std::uint32_t Unique(int x, int y, std::uint32_t seed = 0) {
    const std::uint32_t value =
        (static_cast<std::uint32_t>(y & 0xFFF) << 12) | static_cast<std::uint32_t>(x & 0xFFF);
    return (value ^ (seed * 0x9E3779u)) & 0xFFFFFFu;
}

// Every pixel of `got` against Unique(x, y, seed): "" when all match, else how many differ and the
// first of them.
inline std::string Mismatches(const capture_test::Pixels& got, int width, int height,
                              std::uint32_t seed = 0) {
    std::ostringstream out;
    if (got.width != width || got.height != height) {
        out << "size " << got.width << " x " << got.height << ", expected " << width << " x " << height;
        return out.str();
    }
    long differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t want = Unique(x, y, seed);
            if (got.at(x, y) == want)
                continue;
            if (differing++ == 0)
                out << "first at (" << x << ", " << y << "): 0x" << std::hex << got.at(x, y)
                    << " instead of 0x" << want << std::dec;
        }
    }
    if (differing == 0)
        return {};
    return std::to_string(differing) + " of " + std::to_string(width * height) + " pixels differ; " +
           out.str();
}

} // namespace tarnwick::pixel_pattern
