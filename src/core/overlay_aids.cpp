/*
 * Works out where the overlay's aids go, what their texts say, which pixels a change touches and
 * where an arrow key takes the pointer. The placement functions expect lengths already scaled to
 * the DPI; they try a preferred side, then its mirror, then push the aid onto the screen.
 * DirtyRects compares two frames and lists the old and new places of what differs. ArrowAim is the
 * one part with memory: Stepped must record a key's move before Classify sees the pointer reports
 * that follow from it.
 */
#include "core/overlay_aids.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Division that rounds towards minus infinity, so the dashes keep their length across zero (the
// virtual screen may start at negative coordinates).
int FloorDiv(int a, int b) {
    const int q = a / b;
    // Built-in division truncates towards zero, so a remainder with unlike signs takes one more
    // off: -3 / 4 gives 0 and becomes -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    // An overlap with no pixels becomes the all-zero rectangle, so no negative width or height
    // reaches the callers.
    return r.IsEmpty() ? PixelRect{} : r;
}

PixelRect At(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

// The start of a run of `length` on one axis: `preferred`, else `flipped`, whichever fits between
// `low` and `high`; pushed inside when neither does.
int Fit(int preferred, int flipped, int length, int low, int high) {
    if (preferred >= low && preferred + length <= high)
        return preferred;
    if (flipped >= low && flipped + length <= high)
        return flipped;
    // Too long for the screen: its start stays visible.
    return std::max(low, std::min(preferred, high - length));
}

void AddIfAny(std::vector<PixelRect>& out, const PixelRect& r) {
    if (!r.IsEmpty())
        out.push_back(r);
}

} // namespace

int ScaleAidLength(int length, unsigned dpi) {
    // Adding 48, half of 96, rounds to the nearest: a length of 3 at 120 DPI is 408 / 96 = 4. The
    // floor of 1 below keeps a thin line from vanishing at a low DPI.
    const long long scaled = (static_cast<long long>(length) * dpi + 48) / 96;
    return static_cast<int>(std::max(1LL, scaled));
}

AidsMetrics AidsAtDpi(unsigned dpi) {
    AidsMetrics m;
    m.dash = ScaleAidLength(aids::kDash, dpi);
    m.zoom = ScaleAidLength(aids::kMagnifierZoom, dpi);
    m.border = ScaleAidLength(aids::kMagnifierBorder, dpi);
    m.magnifierGap = ScaleAidLength(aids::kMagnifierGap, dpi);
    m.labelGap = ScaleAidLength(aids::kLabelGap, dpi);
    m.pickLine = ScaleAidLength(aids::kPickLine, dpi);
    return m;
}

Tone BandToneAt(int x, int y, int dash) {
    // The sum x + y steps by one along either axis, so the dashes run on around a corner. With a
    // dash of 4, sums 0 to 3 are dark, 4 to 7 light and -4 to -1 light too, as -1 % 2 is -1 and
    // not 0. A dash below 1 counts as 1, which avoids dividing by zero.
    return FloorDiv(x + y, std::max(1, dash)) % 2 == 0 ? Tone::Dark : Tone::Light;
}

// The edges lie inside `r` and share its corner pixels, so a corner is covered twice.
std::array<PixelRect, 4> OutlineEdges(const PixelRect& r) {
    if (r.IsEmpty())
        return {};
    return {{{r.left, r.top, r.right, r.top + 1},
             {r.left, r.bottom - 1, r.right, r.bottom},
             {r.left, r.top, r.left + 1, r.bottom},
             {r.right - 1, r.top, r.right, r.bottom}}};
}

std::array<PixelRect, 4> OutlineEdges(const PixelRect& r, int thickness) {
    if (r.IsEmpty())
        return {};
    if (thickness < 1)
        thickness = 1;
    // Opposite edges would meet or cross, so one rectangle covers the whole shape: a thickness of
    // 3 leaves nothing inside a height of 6.
    if (2 * thickness >= r.Width() || 2 * thickness >= r.Height())
        return {{r, {}, {}, {}}};
    const int t = thickness;
    return {{{r.left, r.top, r.right, r.top + t},
             {r.left, r.bottom - t, r.right, r.bottom},
             {r.left, r.top, r.left + t, r.bottom},
             {r.right - t, r.top, r.right, r.bottom}}};
}

std::wstring SizeLabelText(int width, int height) {
    return std::to_wstring(width) + L" \u00D7 " + std::to_wstring(height);
}

std::wstring PositionText(int x, int y) {
    return std::to_wstring(x) + L", " + std::to_wstring(y);
}

std::wstring ColourText(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text(L"#");
    for (const std::uint8_t c : {red, green, blue}) {
        // High digit first, and always two per channel: 10 becomes 0A.
        text += kDigits[c >> 4];
        text += kDigits[c & 0xF];
    }
    return text;
}

std::wstring PositionAndColourText(int x, int y, std::wstring_view colour) {
    std::wstring text = PositionText(x, y);
    if (!colour.empty()) {
        text += L"  ";
        text += colour;
    }
    return text;
}

PixelRect PlaceSizeLabel(const PixelRect& outline, int labelWidth, int labelHeight, const PixelRect& screen,
                         int gap) {
    const int above = outline.top - gap - labelHeight;
    const int below = outline.bottom + gap;
    int top = Fit(above, below, labelHeight, screen.top, screen.bottom);
    // A value that is neither candidate means Fit had to push the label, which could leave it
    // across the outline's edge.
    if (top != above && top != below) {
        // The band fills the screen's height: the label goes inside its top edge.
        top = std::max(screen.top, std::min(outline.top + gap, screen.bottom - labelHeight));
    }
    // The same start twice, as there is no mirrored side here: Fit only shifts the label to keep
    // it on the screen.
    const int left = Fit(outline.left, outline.left, labelWidth, screen.left, screen.right);
    return At(left, top, labelWidth, labelHeight);
}

Magnifier PlaceMagnifier(PixelPoint p, int infoHeight, const PixelRect& monitor, const PixelRect& picture,
                         const AidsMetrics& metrics) {
    const int zoom = metrics.zoom, border = metrics.border, gap = metrics.magnifierGap;
    const int view = metrics.MagnifierView();
    const int width = metrics.MagnifierWidth();
    const int height = view + infoHeight + 2 * border;
    // Each axis flips on its own. With a gap of 16 and a width of 200 on a monitor ending at 1920,
    // a pointer at 1900 cannot have the box at 1916, so it goes to 1684.
    const int left = Fit(p.x + gap, p.x - gap - width, width, monitor.left, monitor.right);
    const int top = Fit(p.y + gap, p.y - gap - height, height, monitor.top, monitor.bottom);

    Magnifier m;
    m.box = At(left, top, width, height);
    m.view = At(left + border, top + border, view, view);
    m.info = {m.view.left, m.view.bottom, m.view.right, m.box.bottom - border};
    constexpr int half = aids::kMagnifierSource / 2;
    const PixelRect wanted = At(p.x - half, p.y - half, aids::kMagnifierSource, aids::kMagnifierSource);
    m.source = Intersect(wanted, picture);
    if (!m.source.IsEmpty()) {
        // Where the picture cuts the source, the target shrinks by the same pixels times the zoom,
        // so the pointer's pixel stays under the crosshair. If 5 source columns are missing on the
        // left at zoom 8, the target starts 40 pixels into the view.
        m.sourceView = {m.view.left + (m.source.left - wanted.left) * zoom,
                        m.view.top + (m.source.top - wanted.top) * zoom,
                        m.view.left + (m.source.right - wanted.left) * zoom,
                        m.view.top + (m.source.bottom - wanted.top) * zoom};
    }
    m.crosshair = At(m.view.left + half * zoom, m.view.top + half * zoom, zoom, zoom);
    return m;
}

std::vector<PixelRect> DirtyRects(const AidsFrame& before, const AidsFrame& after) {
    std::vector<PixelRect> out;
    // Line widths follow the DPI, so a change of it repaints even where the rectangles are equal.
    const bool rescaled = before.dpi != after.dpi;
    if (before.outline != after.outline || rescaled) {
        for (const PixelRect& e : OutlineEdges(before.outline))
            AddIfAny(out, e);
        for (const PixelRect& e : OutlineEdges(after.outline))
            AddIfAny(out, e);
    }
    if (before.pick != after.pick || rescaled) {
        // Each frame is measured at its own DPI, since the old line may be thicker than the new
        // one and has to go entirely.
        for (const PixelRect& e : OutlineEdges(before.pick, ScaleAidLength(aids::kPickLine, before.dpi)))
            AddIfAny(out, e);
        for (const PixelRect& e : OutlineEdges(after.pick, ScaleAidLength(aids::kPickLine, after.dpi)))
            AddIfAny(out, e);
    }
    // The label's text follows the outlined window too, also where its place stays.
    if (before.outline != after.outline || before.pick != after.pick || before.label != after.label ||
        rescaled) {
        AddIfAny(out, before.label);
        AddIfAny(out, after.label);
    }
    // The pointer counts by itself: the magnifier can stay in place, pushed against a monitor's
    // edge, while what it shows moves.
    if (before.pointer != after.pointer || before.magnifier != after.magnifier || rescaled) {
        AddIfAny(out, before.magnifier);
        AddIfAny(out, after.magnifier);
    }
    return out;
}

PixelPoint ArrowStep(PixelPoint p, Arrow key, bool shift, std::span<const DisplayMonitor> monitors) {
    const DisplayMonitor* under = MonitorAt(p, monitors);
    if (!under)
        return p;
    const int step = shift ? aids::kArrowShiftStep : aids::kArrowStep;
    PixelPoint to = p;
    switch (key) {
    case Arrow::Left:
        to.x -= step;
        break;
    case Arrow::Right:
        to.x += step;
        break;
    case Arrow::Up:
        to.y -= step;
        break;
    case Arrow::Down:
        to.y += step;
        break;
    }
    // Not tested for null: MonitorAt falls back to the nearest monitor, and the check on `under`
    // has ruled out an empty list. The nearest one need not contain the point, hence the test
    // below.
    const DisplayMonitor* landed = MonitorAt(to, monitors);
    const PixelRect& a = landed->area;
    if (to.x >= a.left && to.x < a.right && to.y >= a.top && to.y < a.bottom)
        return to;
    // Where no monitor shows: as far as the pointer's own monitor goes.
    const PixelRect& own = under->area;
    // The right and bottom edges are one past the last pixel: a step of 10 from 1915 on a monitor
    // ending at 1920 stops at 1919.
    to.x = std::clamp(to.x, own.left, own.right - 1);
    to.y = std::clamp(to.y, own.top, own.bottom - 1);
    return to;
}

void ArrowAim::Stepped(PixelPoint from, PixelPoint to, std::uint32_t now) {
    target_ = to;
    // Only the newest key's starting place can still be reported late.
    if (lateReports_)
        left_ = Departure{from, now};
}

// Sorts one pointer report. The target stays set after a match, so repeated reports there are
// still Aimed; a report from anywhere unexpected is the mouse's and ends the aim.
ArrowAim::Report ArrowAim::Classify(PixelPoint at, std::uint32_t now) {
    if (!target_)
        return Report::Mouse;
    // Tested before the departure point, because a step stopped at a monitor's edge can have both
    // at the same place.
    if (at == *target_)
        return Report::Aimed;
    // Unsigned difference, so a wrap of the clock between the key and the report does no harm.
    if (left_ && left_->at == at && now - left_->when <= kStaleMs) {
        // One late report per step: a second one at the same place counts as the mouse.
        left_.reset();
        return Report::Stale;
    }
    Reset();
    return Report::Mouse;
}

// From here on each report is the mouse's until the next Stepped.
void ArrowAim::Reset() {
    target_.reset();
    left_.reset();
}

} // namespace tarnwick
