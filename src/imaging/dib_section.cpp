#include "imaging/dib_section.h"

#include <limits>

namespace tarnwick {

std::int32_t DibSection::BytesPerScanLineFor(std::int32_t width) {
    // Unsigned arithmetic wraps where the signed form would overflow; the cast back is exact in C++20.
    const std::uint32_t bytes = (static_cast<std::uint32_t>(width) * 3u + 3u) & ~3u;
    return static_cast<std::int32_t>(bytes);
}

DibHeader DibSection::Describe(std::int32_t width, std::int32_t height) {
    DibHeader h;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = 0; // BI_RGB
    h.biSizeImage =
        static_cast<std::uint32_t>(BytesPerScanLineFor(width)) * static_cast<std::uint32_t>(height);
    return h;
}

bool DibSection::IsDrawableSize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0)
        return false;
    // The pixel memory must be describable by biSizeImage and addressable by the encoder's row
    // arithmetic; anything larger would silently wrap there.
    const std::int64_t row = (static_cast<std::int64_t>(width) * 3 + 3) & ~std::int64_t{3};
    return row * height <= std::numeric_limits<std::int32_t>::max();
}

} // namespace tarnwick
