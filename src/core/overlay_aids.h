#pragma once
// What the overlay draws over the frozen desktop to help the user aim, as plain numbers: the
// two-tone band's edges, the size label beside the band, the magnifier beside the pointer, the
// rectangles a pointer move must repaint, and the arrow keys' steps.
//
// Every rectangle follows the convention of core/desktop_geometry.h (right and bottom one past the
// last pixel). The functions work in whatever coordinates their rectangles and monitors are given
// in: the overlay passes client pixels (origin at the virtual screen's corner, so one client pixel
// is one snapshot pixel); screen pixels, which may be negative left of or above the primary
// monitor, serve as well.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/desktop_geometry.h"

namespace tarnwick {

namespace aids {
// The aids' lengths at 96 DPI (100 %); AidsAtDpi scales them for the monitor they are drawn on.
// The band's dashes: this many pixels of each tone in turn along every edge.
inline constexpr int kDash = 4;
// The magnifier shows this many pixels each way (an odd number, so one pixel is the centre)...
inline constexpr int kMagnifierSource = 15;
// ...each as a square of this many screen pixels.
inline constexpr int kMagnifierZoom = 8;
inline constexpr int kMagnifierView = kMagnifierSource * kMagnifierZoom;
inline constexpr int kMagnifierBorder = 1;
inline constexpr int kMagnifierWidth = kMagnifierView + 2 * kMagnifierBorder;
// From the pointer to the magnifier's nearest corner: clear of the cross cursor's arms.
inline constexpr int kMagnifierGap = 20;
// From the band to its size label.
inline constexpr int kLabelGap = 4;
// The outline of the window a click would take: solid and this thick, inside the window's
// rectangle, so it never looks like the band's one-pixel dashes and never leaves the monitor.
inline constexpr int kPickLine = 3;
// The arrow keys' steps are in pixels at every DPI: they are for aiming at one pixel.
inline constexpr int kArrowStep = 1;
inline constexpr int kArrowShiftStep = 10;
} // namespace aids

// The aids' lengths on a monitor of some DPI: those of namespace aids scaled and rounded to whole
// pixels, none below one. The magnifier shows aids::kMagnifierSource pixels each way at every DPI,
// each as a square of `zoom` pixels.
struct AidsMetrics {
    int dash = aids::kDash;
    int zoom = aids::kMagnifierZoom;
    int border = aids::kMagnifierBorder;
    int magnifierGap = aids::kMagnifierGap;
    int labelGap = aids::kLabelGap;
    int pickLine = aids::kPickLine;

    int MagnifierView() const { return aids::kMagnifierSource * zoom; }
    int MagnifierWidth() const { return MagnifierView() + 2 * border; }
    bool operator==(const AidsMetrics&) const = default;
};

// A length of the 96-DPI layout at `dpi`, to the nearest pixel (halves up), at least one pixel.
int ScaleAidLength(int length, unsigned dpi);
AidsMetrics AidsAtDpi(unsigned dpi);

// The two tones of the band, the crosshair and the labels: one shows where the other vanishes.
enum class Tone { Dark, Light };

// The band's tone at a pixel: along every row and every column it changes each `dash` pixels.
// Anchored to the screen rather than to the band, so the dashes of an edge that did not move stay
// as they were painted.
Tone BandToneAt(int x, int y, int dash = aids::kDash);

// The four one-pixel edges of a band's outline (top, bottom, left, right): the band's whole
// drawing, and what must be repainted when it moves. All empty for an empty outline.
std::array<PixelRect, 4> OutlineEdges(const PixelRect& outline);
// The same edges `thickness` pixels wide, inside the outline (an outline thinner than two of them
// is filled whole).
std::array<PixelRect, 4> OutlineEdges(const PixelRect& outline, int thickness);

// "320 × 240" (with U+00D7), the band's size in pixels.
std::wstring SizeLabelText(int width, int height);
// "1023, 767", the pointer's position in screen pixels.
std::wstring PositionText(int x, int y);
// "#1E90FF": a pixel's colour as C in the overlay copies it, red, green and blue in two capital
// hexadecimal digits each.
std::wstring ColourText(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// What the magnifier's strip says: the position, then the colour of the pixel under the pointer.
std::wstring PositionAndColourText(int x, int y, std::wstring_view colour);

// Where a label of that size goes: above the band's top-left corner; below the band when there is
// no room above it; inside the band's top when there is room on neither side; `gap` pixels from the
// band. Always inside `screen` (the monitor of the band's corner), however wide the label or
// wherever the band.
PixelRect PlaceSizeLabel(const PixelRect& outline, int labelWidth, int labelHeight, const PixelRect& screen,
                         int gap = aids::kLabelGap);

struct Magnifier {
    // The whole square: border, enlarged pixels and the position strip under them.
    PixelRect box;
    // Where the enlarged pixels go.
    PixelRect view;
    // The pixels shown, clipped to the screen; empty when the pointer is off it.
    PixelRect source;
    // Where `source` lands inside `view` (the rest of the view shows nothing there is).
    PixelRect sourceView;
    // The enlarged pixel under the pointer.
    PixelRect crosshair;
    // The strip for the position text.
    PixelRect info;
};

// The magnifier below and right of the pointer, flipped to the pointer's other side on the axis
// where that would leave `monitor` (the one under the pointer), and pushed inside when the monitor
// is too small for either; sized by `metrics`. It enlarges the pixels around the pointer that lie
// on `picture` (the whole snapshot, so a neighbouring monitor's pixels show too). `infoHeight` is
// the position strip's height.
Magnifier PlaceMagnifier(PixelPoint pointer, int infoHeight, const PixelRect& monitor,
                         const PixelRect& picture, const AidsMetrics& metrics);
// One monitor that is the whole picture, at 96 DPI.
inline Magnifier PlaceMagnifier(PixelPoint pointer, int infoHeight, const PixelRect& screen) {
    return PlaceMagnifier(pointer, infoHeight, screen, screen, AidsMetrics{});
}

// What the overlay shows beside the snapshot; empty rectangles for the parts not shown.
struct AidsFrame {
    PixelRect outline;
    PixelRect label;
    PixelRect magnifier;
    PixelPoint pointer;
    // What they are drawn at: another DPI draws every part anew (dashes, font, magnifier).
    unsigned dpi = 96;
    // The window (or monitor) a click would take, before the first press; drawn with edges
    // AidsMetrics::pickLine thick at `dpi`.
    PixelRect pick{};
    bool operator==(const AidsFrame&) const = default;
};

// What a change from one frame to the next must repaint: the old and the new edges of a band that
// changed, the old and the new label (its text follows the band), and the old and the new magnifier
// when the pointer moved (its picture follows the pointer); everything old and new when the DPI
// changed; the old and the new edges of an outlined window that changed. Nothing for parts that
// stayed.
std::vector<PixelRect> DirtyRects(const AidsFrame& before, const AidsFrame& after);

enum class Arrow { Left, Right, Up, Down };
// The pointer after an arrow key: one pixel that way (ten with Shift). A step that lands on a
// monitor is taken, onto a neighbouring one too; one that would land where no monitor shows stops
// at the edge of the monitor under the pointer. No monitor: the pointer stays.
PixelPoint ArrowStep(PixelPoint pointer, Arrow key, bool shift, std::span<const DisplayMonitor> monitors);

// Where the arrow keys have put the pointer, and which one report of its place is out of date.
// Only Wine needs this (seen with Wine 8's virtual desktop on X): there each SetCursorPos is a grab
// and a warp of the X pointer, and the grab makes the window system report the place the pointer
// had just before the move once more, a moment after the move, and take it for the pointer's
// place; left to itself that report puts the pointer and the band back where the key took them
// from. Windows reports the new place at once and nothing after it, so there (`lateReports`
// false) every report is the mouse's own.
//
// What can be Wine's late report is the place the last key left, within kStaleMs of that key, and
// only once: that one report is stale. Every other report is the mouse's move, which ends the aim,
// so a hand that moves the mouse always wins, also back along the keys' trail.
// Times are milliseconds of a clock that may wrap (a tick count).
class ArrowAim {
  public:
    // The late report comes within milliseconds of the key; this leaves room for a busy machine
    // and is still shorter than a hand takes to find and come back to the one pixel just left.
    static constexpr std::uint32_t kStaleMs = 500;

    enum class Report {
        Aimed, // the place the keys put the pointer: the report of the last key's move
        Stale, // the place the last key left, reported late
        Mouse, // anything else: the mouse moved
    };

    explicit ArrowAim(bool lateReports) : lateReports_(lateReports) {}

    bool LateReports() const { return lateReports_; }
    // Where the last key put the pointer, while no mouse move has come since.
    std::optional<PixelPoint> Target() const { return target_; }
    // A key moved the pointer from `from` to `to` at `now`.
    void Stepped(PixelPoint from, PixelPoint to, std::uint32_t now);
    // What a report of the pointer at `at`, handled at `now`, is; a mouse move ends the aim.
    Report Classify(PixelPoint at, std::uint32_t now);
    // No key has moved the pointer (a new capture).
    void Reset();

  private:
    struct Departure {
        PixelPoint at;
        std::uint32_t when = 0;
    };
    bool lateReports_;
    std::optional<PixelPoint> target_;
    // The place the last key left, until its late report has come or its time is up.
    std::optional<Departure> left_;
};

} // namespace tarnwick
