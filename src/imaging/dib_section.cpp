#include "imaging/dib_section.h"

#include <limits>

namespace tarnwick {

std::int32_t cDIBSection::BytesPerScanLineFor(std::int32_t width) {
    // Unsigned arithmetic wraps where the signed form would overflow; the cast back is exact in C++20.
    const std::uint32_t bytes = (static_cast<std::uint32_t>(width) * 3u + 3u) & ~3u;
    return static_cast<std::int32_t>(bytes);
}

DibHeader cDIBSection::Describe(std::int32_t lWidth, std::int32_t lHeight) {
    DibHeader h;
    h.biSize = 40;
    h.biWidth = lWidth;
    h.biHeight = lHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = 0; // BI_RGB
    h.biSizeImage =
        static_cast<std::uint32_t>(BytesPerScanLineFor(lWidth)) * static_cast<std::uint32_t>(lHeight);
    return h;
}

bool cDIBSection::IsDrawableSize(std::int32_t lWidth, std::int32_t lHeight) {
    if (lWidth <= 0 || lHeight <= 0)
        return false;
    // The pixel memory must be describable by biSizeImage and addressable by the encoder's row
    // arithmetic; anything larger would silently wrap there.
    const std::int64_t row = (static_cast<std::int64_t>(lWidth) * 3 + 3) & ~std::int64_t{3};
    return row * lHeight <= std::numeric_limits<std::int32_t>::max();
}

} // namespace tarnwick
