#pragma once
// Where the markup toolbar goes and what each of its buttons is, as plain numbers: one row of a
// button per tool (its letter on it) and a swatch per palette colour, beside the band, kept on the
// band's monitor and sized by that monitor's DPI. Client pixels, as core/overlay_aids.h has them.
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "core/desktop_geometry.h"
#include "core/markup.h"

namespace tarnwick {

namespace toolbar {
// The toolbar's lengths at 96 DPI (100 %); ToolbarAtDpi scales them.
// A button's side: room for a letter of the label font and a clear border.
inline constexpr int kButton = 24;
// Between two buttons, and from the buttons to the toolbar's edge.
inline constexpr int kGap = 2;
inline constexpr int kPad = 3;
// Between the last tool and the first colour.
inline constexpr int kSeparator = 8;
// From the band to the toolbar.
inline constexpr int kMargin = 6;
} // namespace toolbar

struct ToolbarMetrics {
    int button = toolbar::kButton;
    int gap = toolbar::kGap;
    int pad = toolbar::kPad;
    int separator = toolbar::kSeparator;
    int margin = toolbar::kMargin;
    bool operator==(const ToolbarMetrics&) const = default;
};
ToolbarMetrics ToolbarAtDpi(unsigned dpi);

// One button: a tool's, or a palette colour's.
struct ToolbarButton {
    PixelRect box;
    std::optional<MarkTool> tool;
    // The palette entry of a colour's swatch (unused for a tool).
    std::size_t colorIndex = 0;
    bool operator==(const ToolbarButton&) const = default;
};

inline constexpr std::size_t kToolbarButtons = kMarkToolCount + kPaletteSize;

struct MarkupToolbar {
    PixelRect box;
    // The tools in the toolbar's order (kMarkTools), then the palette's colours, left to right.
    std::array<ToolbarButton, kToolbarButtons> buttons{};
    ToolbarMetrics metrics;
    bool operator==(const MarkupToolbar&) const = default;
};

// The toolbar for a band on `monitor` (whose DPI is `dpi`): below the band, its left edge at the
// band's; above the band when there is no room below it on the monitor; inside the band's bottom
// edge when there is room on neither side; pushed sideways to stay on the monitor (from the
// monitor's left edge when it is narrower than the toolbar).
MarkupToolbar LayOutMarkupToolbar(const PixelRect& band, const PixelRect& monitor, unsigned dpi);

// The button under a point; nullopt between buttons and off the toolbar.
std::optional<ToolbarButton> ToolbarButtonAt(const MarkupToolbar& bar, PixelPoint at);

// The band's monitor: the one sharing most pixels with the band (the first such, in the list's
// order); for a band on no monitor, the monitor nearest its top-left corner. Null for no monitors.
const DisplayMonitor* BandMonitor(const PixelRect& band, std::span<const DisplayMonitor> monitors);

} // namespace tarnwick
