#include "core/last_region.h"

#include <array>
#include <limits>

namespace tarnwick {
namespace {

// One whole number from the front of `text`, which it consumes; nullopt when there is none or it
// does not fit an int.
std::optional<int> TakeNumber(std::wstring_view& text) {
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == L'-';
    if (negative)
        ++at;
    const std::size_t digitsFrom = at;
    long long value = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
        value = value * 10 + (text[at] - L'0');
        // Past the int range already: stop before the accumulator itself can overflow.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
        ++at;
    }
    if (at == digitsFrom)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    text.remove_prefix(at);
    return static_cast<int>(value);
}

} // namespace

std::optional<PixelRect> ParseRegion(std::wstring_view text) {
    std::array<int, 4> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != L',')
                return std::nullopt;
            text.remove_prefix(1);
        }
        std::optional<int> number = TakeNumber(text);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    if (!text.empty())
        return std::nullopt;
    const PixelRect region{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (region.IsEmpty())
        return std::nullopt;
    return region;
}

std::wstring RegionText(const PixelRect& region) {
    return std::to_wstring(region.left) + L',' + std::to_wstring(region.top) + L',' +
           std::to_wstring(region.right) + L',' + std::to_wstring(region.bottom);
}

} // namespace tarnwick
