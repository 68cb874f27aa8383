/*
 * Checks the geometry and timing of what is drawn and tracked over a snapshot while a band is
 * chosen: dashed outline, size label, magnifier, repaint areas and arrow keys. AidsAtDpi scales
 * the lengths, the placing functions turn them and a pointer or outline into rectangles, and
 * DirtyRects compares two AidsFrame values for what to repaint. ArrowAim differs in that it keeps
 * state between calls: Stepped records a key's move, Classify judges later pointer reports against
 * it and may end it, and Target tells what is left.
 */
#include "core/overlay_aids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace tarnwick {

// Has to stand in the named namespace: the test library finds it by the argument's type, and that
// lookup skips unnamed namespaces.
static std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
    return os << "[" << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom << ")";
}
static std::ostream& operator<<(std::ostream& os, const PixelPoint& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

namespace {

using namespace aids;

constexpr PixelRect kScreen{0, 0, 1024, 768};
// A virtual screen whose left monitor sits left of and above the primary one.
constexpr PixelRect kNegative{-1920, -300, 1024, 768};

// Half-open rectangles, so shared edges count as inside. A single pixel is tested as a rectangle
// one wide and one high.
bool Contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST(BandTone, ChangesEveryDashAlongRowsAndColumnsAlsoAcrossNegativeCoordinatesAtEveryDashLength) {
    for (const int dash : {kDash, ScaleAidLength(kDash, 120), ScaleAidLength(kDash, 192)}) {
        for (const int y : {-7, 0, 5}) {
            // Runs of exactly `dash` along a row, whatever the row and across zero.
            int run = 0;
            // The walk starts one pixel before the loop, so run counts the pixels after the first
            // of a run and the full length is run + 1.
            Tone last = BandToneAt(-41, y, dash);
            for (int x = -40; x <= 40; ++x) {
                const Tone t = BandToneAt(x, y, dash);
                if (t == last) {
                    ++run;
                    continue;
                }
                // The first run may be cut short by the starting point and is not judged. With a
                // dash of 4 the check begins past x = -36, and a run cut off by the end of the
                // loop at 40 is not judged either.
                if (run + 1 != dash && x > -40 + dash)
                    ADD_FAILURE() << "a run of " << run + 1 << " ending at x " << x - 1 << ", row " << y
                                  << ", dash " << dash;
                run = 0;
                last = t;
            }
            EXPECT_EQ(BandToneAt(y, 3, dash), BandToneAt(3, y, dash)) << "rows and columns alike";
        }
        EXPECT_NE(BandToneAt(0, 0, dash), BandToneAt(dash, 0, dash));
        EXPECT_EQ(BandToneAt(0, 0, dash), BandToneAt(dash - 1, 0, dash));
        // Integer division in C++ rounds toward zero, which would put -1 and 0 in the same dash
        // and make the run across zero nearly twice as long.
        EXPECT_NE(BandToneAt(-1, 0, dash), BandToneAt(0, 0, dash)) << "a dash boundary at zero";
    }
    EXPECT_EQ(BandToneAt(5, 0), BandToneAt(5, 0, kDash)) << "the 96-DPI dash by default";
}

TEST(AidsMetricsTest, EveryLengthScaledForTheMonitorsDpiAndRoundedToWholePixels) {
    struct Case {
        unsigned dpi;
        AidsMetrics expected;
        int magnifierWidth;
    };
    const Case cases[] = {
        {96, {kDash, kMagnifierZoom, kMagnifierBorder, kMagnifierGap, kLabelGap, kPickLine}, 122},
        {120, {5, 10, 1, 25, 5, 4}, 152},
        {144, {6, 12, 2, 30, 6, 5}, 184},
        {192, {8, 16, 2, 40, 8, 6}, 244},
        {288, {12, 24, 3, 60, 12, 9}, 366},
        {48, {2, 4, 1, 10, 2, 2}, 62},
    };
    for (const Case& c : cases) {
        const AidsMetrics m = AidsAtDpi(c.dpi);
        EXPECT_EQ(m, c.expected) << c.dpi << " DPI";
        EXPECT_EQ(m.MagnifierWidth(), c.magnifierWidth) << c.dpi << " DPI";
        EXPECT_EQ(m.MagnifierView(), kMagnifierSource * m.zoom)
            << "the same pixels enlarged at " << c.dpi << " DPI";
    }
    EXPECT_EQ(AidsAtDpi(96), AidsMetrics{}) << "the defaults are the 96-DPI layout";
    // 1 * 10 / 96 is about 0.1, which plain rounding would make zero, and a line of no width would
    // vanish.
    EXPECT_EQ(ScaleAidLength(1, 10), 1) << "never below one pixel";
}

TEST(OutlineEdgesTest, OnePixelEdgesOfTheOutlineAndNothingForAnEmptyOne) {
    // The order is top, bottom, left, right, and the Dirty tests rely on it by index. Right and
    // bottom lie outside the rectangle, so the last row is 69 to 70. The corner pixels belong to
    // two edges each.
    const auto e = OutlineEdges({10, 20, 110, 70});
    EXPECT_EQ(e[0], (PixelRect{10, 20, 110, 21}));
    EXPECT_EQ(e[1], (PixelRect{10, 69, 110, 70}));
    EXPECT_EQ(e[2], (PixelRect{10, 20, 11, 70}));
    EXPECT_EQ(e[3], (PixelRect{109, 20, 110, 70}));
    const auto n = OutlineEdges({-30, -5, -28, -3});
    EXPECT_EQ(n[3], (PixelRect{-29, -5, -28, -3}));
    for (const PixelRect& r : OutlineEdges({5, 5, 5, 40}))
        EXPECT_TRUE(r.IsEmpty());
}

TEST(AidTexts, SizeWithTheMultiplicationSignAndSignedPositions) {
    EXPECT_EQ(SizeLabelText(320, 240), L"320 \u00D7 240");
    EXPECT_EQ(SizeLabelText(2, 2), L"2 \u00D7 2");
    EXPECT_EQ(PositionText(1023, 767), L"1023, 767");
    EXPECT_EQ(PositionText(-1920, -3), L"-1920, -3");
}

TEST(AidTexts, ColourAsSixCapitalHexDigitsBesideThePosition) {
    struct Row {
        std::uint8_t r, g, b;
        const wchar_t* text;
    };
    // Each channel takes two digits, with a leading zero where needed: without it 1, 2, 3 would
    // read as #123.
    const Row rows[] = {
        {0x1E, 0x90, 0xFF, L"#1E90FF"}, {0, 0, 0, L"#000000"},          {255, 255, 255, L"#FFFFFF"},
        {1, 2, 3, L"#010203"},          {0xA0, 0x0B, 0xC0, L"#A00BC0"}, {0xFF, 0, 0x10, L"#FF0010"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ColourText(r.r, r.g, r.b), r.text);
    EXPECT_EQ(PositionAndColourText(-1920, -3, L"#1E90FF"), L"-1920, -3  #1E90FF");
    EXPECT_EQ(PositionAndColourText(5, 6, L""), L"5, 6") << "off the snapshot: the position alone";
}

struct LabelCase {
    const char* what;
    PixelRect screen, outline;
    PixelRect expected;
};

TEST(SizeLabel, AboveTheBandThenBelowThenInsideAndAlwaysOnTheScreen) {
    constexpr int w = 70, h = 16;
    // The label is 70 by 16 and the gap 4, so it needs 20 rows. A band at 200 leaves room above,
    // at 180 to 196; one at 20 fits exactly, at 0. A band at 10 does not, so the label goes below,
    // at 400 + 4 = 404. From 5 to 760 neither side has 20 rows, and it goes inside, at 5 + 4 = 9.
    // Sideways it starts at the band's left edge and is pulled in to 1024 - 70 = 954 or to 0.
    const LabelCase cases[] = {
        {"room above", kScreen, {100, 200, 300, 400}, {100, 200 - kLabelGap - h, 170, 200 - kLabelGap}},
        {"exactly room above", kScreen, {100, h + kLabelGap, 300, 400}, {100, 0, 170, h}},
        {"no room above: below", kScreen, {100, 10, 300, 400}, {100, 404, 170, 420}},
        {"no room either side: inside", kScreen, {100, 5, 300, 760}, {100, 5 + kLabelGap, 170, 25}},
        {"full screen band: inside", kScreen, {0, 0, 1023, 767}, {0, kLabelGap, w, kLabelGap + h}},
        {"at the right edge: pulled in", kScreen, {1000, 300, 1020, 320}, {1024 - w, 280, 1024, 296}},
        {"band left of the screen", kScreen, {-50, 300, 10, 320}, {0, 280, w, 296}},
        {"negative origin, room above", kNegative, {-1900, -200, -1800, -100}, {-1900, -220, -1830, -204}},
        {"negative origin, at the top", kNegative, {-1900, -295, -1800, -100}, {-1900, -96, -1830, -80}},
    };
    for (const LabelCase& c : cases) {
        const PixelRect got = PlaceSizeLabel(c.outline, w, h, c.screen);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_TRUE(Contains(c.screen, got)) << c.what;
    }
    // Wider than the screen: its start stays visible.
    EXPECT_EQ(PlaceSizeLabel({10, 100, 20, 110}, 2000, h, kScreen).left, 0);
    // At 200 %, the gap too: above, then below.
    EXPECT_EQ(PlaceSizeLabel({100, 200, 300, 400}, w, h, kScreen, 8), (PixelRect{100, 176, 170, 192}));
    // 20 - 8 - 16 is -4, off the screen, so the label goes below; with the gap of 4 it would just
    // have fitted, at 0.
    EXPECT_EQ(PlaceSizeLabel({100, 20, 300, 400}, w, h, kScreen, 8), (PixelRect{100, 408, 170, 424}));
}

struct MagnifierCase {
    const char* what;
    PixelRect screen;
    PixelPoint pointer;
    bool rightOf, below;
};

TEST(MagnifierPlace, BelowRightOfThePointerFlippedAtEachEdgeNeverOffTheScreen) {
    constexpr int info = 18;
    // The box is 122 wide and 15 * 8 + 18 + 2 = 140 high, 20 pixels from the pointer. The last x
    // with room on the right is 1024 - 20 - 122 = 882; at 883 the box would end at 1025, so it
    // flips to the left. Each direction is decided by itself, and the bottom-right corner flips
    // both.
    const MagnifierCase cases[] = {
        {"middle", kScreen, {500, 400}, true, true},
        {"left edge", kScreen, {0, 400}, true, true},
        {"top edge", kScreen, {500, 0}, true, true},
        {"right edge", kScreen, {1023, 400}, false, true},
        {"bottom edge", kScreen, {500, 767}, true, false},
        {"bottom-right corner", kScreen, {1023, 767}, false, false},
        {"top-left corner", kScreen, {0, 0}, true, true},
        {"just fits to the right", kScreen, {1024 - kMagnifierGap - kMagnifierWidth, 100}, true, true},
        {"one short of fitting", kScreen, {1025 - kMagnifierGap - kMagnifierWidth, 100}, false, true},
        {"negative origin, left monitor's right part", kNegative, {-10, -290}, true, true},
        {"negative origin, its left edge", kNegative, {-1920, 100}, true, true},
        {"negative origin, its top edge", kNegative, {-1000, -300}, true, true},
        {"negative origin, bottom-right", kNegative, {1023, 767}, false, false},
    };
    for (const MagnifierCase& c : cases) {
        const Magnifier m = PlaceMagnifier(c.pointer, info, c.screen);
        EXPECT_EQ(m.box.Width(), kMagnifierWidth) << c.what;
        EXPECT_EQ(m.box.Height(), kMagnifierView + info + 2 * kMagnifierBorder) << c.what;
        EXPECT_TRUE(Contains(c.screen, m.box)) << c.what << ": " << m.box;
        if (c.rightOf)
            EXPECT_EQ(m.box.left, c.pointer.x + kMagnifierGap) << c.what;
        else
            EXPECT_EQ(m.box.right, c.pointer.x - kMagnifierGap) << c.what;
        if (c.below)
            EXPECT_EQ(m.box.top, c.pointer.y + kMagnifierGap) << c.what;
        else
            EXPECT_EQ(m.box.bottom, c.pointer.y - kMagnifierGap) << c.what;
        // The pointer's pixel is never under the magnifier, so it never hides what it shows.
        EXPECT_FALSE(Contains(m.box, {c.pointer.x, c.pointer.y, c.pointer.x + 1, c.pointer.y + 1})) << c.what;
    }
}

TEST(MagnifierPlace, PushedInsideAScreenTooSmallForEitherSide) {
    // From (100, 90) the right side would end at 242 and the left begin at -42, and above and
    // below fail likewise. Every place inside 200 by 180 covers the pointer, so here staying on
    // the screen matters more than leaving the pointer's pixel free.
    const PixelRect small{0, 0, 200, 180};
    const Magnifier m = PlaceMagnifier({100, 90}, 18, small);
    EXPECT_TRUE(Contains(small, m.box)) << m.box;
}

TEST(MagnifierPlace, ViewStripSourceAndCrosshairInsideTheBox) {
    const Magnifier m = PlaceMagnifier({500, 400}, 18, kScreen);
    // The height adds up from the border, the view, the strip right below it and the border again:
    // 1 + 120 + 18 + 1 = 140.
    EXPECT_EQ(m.box, (PixelRect{520, 420, 520 + kMagnifierWidth, 420 + 140}));
    EXPECT_EQ(m.view, (PixelRect{521, 421, 641, 541}));
    EXPECT_EQ(m.info, (PixelRect{521, 541, 641, 559}));
    EXPECT_EQ(m.source, (PixelRect{493, 393, 508, 408}));
    EXPECT_EQ(m.sourceView, m.view);
    // The centre pixel of the fifteen: the seventh from the view's corner, whole.
    EXPECT_EQ(m.crosshair, (PixelRect{521 + 56, 421 + 56, 521 + 64, 421 + 64}));
}

// Three monitors as the overlay sees them, the virtual screen's corner at the origin of client
// pixels: a primary at 100 %, a shorter one right of it at 200 %, and one left of and above the
// primary (in screen pixels its origin is negative) at 150 %. Their bounding box is 4480 x 1480.
const PixelRect kLeftAbove{0, 0, 1280, 1024};
const PixelRect kPrimary{1280, 400, 3200, 1480};
const PixelRect kShortRight{3200, 400, 4480, 1120};
const PixelRect kAll{0, 0, 4480, 1480};

struct MonitorMagnifierCase {
    const char* what;
    PixelPoint pointer;
    PixelRect monitor;
    unsigned dpi;
    bool rightOf, below;
};

TEST(MagnifierPlace, FlipsAtTheEdgesOfTheMonitorUnderThePointerAtThatMonitorsSize) {
    constexpr int info = 30;
    // On the short monitor the box is 244 by 274 with a gap of 40: below 900 it would run to 1214,
    // past the monitor's 1120 though well within the 1480 of the whole, so it goes above. On the
    // left monitor it is 184 by 214 with a gap of 30, and 1000 + 30 + 214 = 1244 passes 1024 in
    // the same way.
    const MonitorMagnifierCase cases[] = {
        {"short monitor, near its bottom: above, though the box below would lie on the virtual screen",
         {3800, 900},
         kShortRight,
         192,
         true,
         false},
        {"short monitor, room below", {3800, 500}, kShortRight, 192, true, true},
        {"short monitor, at its right edge", {4470, 500}, kShortRight, 192, false, true},
        {"primary, at its right edge: left, not onto the neighbour", {3150, 700}, kPrimary, 96, false, true},
        {"primary, at its top: below, not into the space above it", {2000, 410}, kPrimary, 96, true, true},
        {"primary, near its bottom", {2000, 1400}, kPrimary, 96, true, false},
        {"left monitor, near its bottom: above, though the primary goes on below",
         {600, 1000},
         kLeftAbove,
         144,
         true,
         false},
        {"left monitor, its top-left corner", {0, 0}, kLeftAbove, 144, true, true},
    };
    for (const MonitorMagnifierCase& c : cases) {
        const AidsMetrics metrics = AidsAtDpi(c.dpi);
        // The two rectangles play different parts: the monitor bounds the box, while the whole
        // virtual screen bounds the pixels it shows.
        const Magnifier m = PlaceMagnifier(c.pointer, info, c.monitor, kAll, metrics);
        EXPECT_EQ(m.box.Width(), metrics.MagnifierWidth()) << c.what;
        EXPECT_EQ(m.box.Height(), metrics.MagnifierView() + info + 2 * metrics.border) << c.what;
        EXPECT_TRUE(Contains(c.monitor, m.box)) << c.what << ": " << m.box;
        if (c.rightOf)
            EXPECT_EQ(m.box.left, c.pointer.x + metrics.magnifierGap) << c.what;
        else
            EXPECT_EQ(m.box.right, c.pointer.x - metrics.magnifierGap) << c.what;
        if (c.below)
            EXPECT_EQ(m.box.top, c.pointer.y + metrics.magnifierGap) << c.what;
        else
            EXPECT_EQ(m.box.bottom, c.pointer.y - metrics.magnifierGap) << c.what;
        EXPECT_EQ(m.view.Width(), kMagnifierSource * metrics.zoom) << c.what;
        EXPECT_EQ(m.crosshair.Width(), metrics.zoom) << c.what;
        EXPECT_EQ(m.view.left - m.box.left, metrics.border) << c.what;
    }
    // The picture is the whole snapshot: next to a monitor's edge the neighbour's pixels show.
    const Magnifier edge = PlaceMagnifier({3198, 500}, info, kPrimary, kAll, AidsAtDpi(96));
    // Six columns, 3200 to 3206, come from the neighbour. Nothing was clipped, so the source fills
    // the whole view.
    EXPECT_EQ(edge.source, (PixelRect{3191, 493, 3206, 508}));
    EXPECT_EQ(edge.sourceView, edge.view);
}

struct SourceCase {
    const char* what;
    PixelRect screen;
    PixelPoint pointer;
    PixelRect source;
    // Where the source lands, relative to the view's corner.
    PixelRect landsAt;
};

TEST(MagnifierPlace, SourceClippedAtTheEdgesLandsWhereItsPixelsBelong) {
    // Unclipped, the source at (0, 0) would start at -7. The seven missing columns leave 7 * 8 =
    // 56 pixels of the view uncovered, and the eight that remain fill 56 to 120. At x = 2 five are
    // missing, which makes 40 pixels. At the bottom-right corner the source keeps its start and
    // ends early, at 64.
    const SourceCase cases[] = {
        {"top-left corner", kScreen, {0, 0}, {0, 0, 8, 8}, {56, 56, 120, 120}},
        {"two in from the left", kScreen, {2, 300}, {0, 293, 10, 308}, {40, 0, 120, 120}},
        {"bottom-right corner", kScreen, {1023, 767}, {1016, 760, 1024, 768}, {0, 0, 64, 64}},
        {"negative origin corner", kNegative, {-1920, -300}, {-1920, -300, -1912, -292}, {56, 56, 120, 120}},
    };
    for (const SourceCase& c : cases) {
        const Magnifier m = PlaceMagnifier(c.pointer, 18, c.screen);
        EXPECT_EQ(m.source, c.source) << c.what;
        const PixelRect rel{m.sourceView.left - m.view.left, m.sourceView.top - m.view.top,
                            m.sourceView.right - m.view.left, m.sourceView.bottom - m.view.top};
        EXPECT_EQ(rel, c.landsAt) << c.what;
        // The clipped part keeps its scale; stretching it over the view would move the pointer's
        // pixel off the crosshair.
        EXPECT_EQ(m.sourceView.Width(), m.source.Width() * kMagnifierZoom) << c.what;
        // The pointer's pixel is the crosshair's wherever the source was clipped.
        EXPECT_EQ(m.crosshair.left, m.sourceView.left + (c.pointer.x - m.source.left) * kMagnifierZoom)
            << c.what;
        EXPECT_EQ(m.crosshair.top, m.sourceView.top + (c.pointer.y - m.source.top) * kMagnifierZoom)
            << c.what;
    }
}

TEST(Dirty, OnlyWhatChangedWithItsOldAndNewPlace) {
    // Outline, label, magnifier and pointer, in that order; pick and dpi are set by name where a
    // test needs them.
    const AidsFrame still{{100, 100, 200, 150}, {100, 80, 160, 96}, {220, 170, 342, 310}, {200, 150}};
    EXPECT_TRUE(DirtyRects(still, still).empty());

    // The pointer moved without a drag: the magnifier, nothing else.
    AidsFrame hover = still;
    hover.pointer = {201, 150};
    hover.magnifier = {221, 170, 343, 310};
    // The outline and the label are equal in both frames and add nothing. The changed magnifier
    // adds its old place first and then its new one.
    EXPECT_EQ(DirtyRects(still, hover), (std::vector<PixelRect>{still.magnifier, hover.magnifier}));

    // The band grew: both outlines' edges (never their insides), both labels, both magnifiers.
    AidsFrame grown = hover;
    grown.outline = {100, 100, 201, 150};
    grown.label = {100, 80, 162, 96};
    const std::vector<PixelRect> d = DirtyRects(still, grown);
    // Although the left edge stayed where it was, all four edges of both outlines are listed: an
    // outline that changed is repainted as a whole.
    ASSERT_EQ(d.size(), 4u + 4u + 2u + 2u);
    for (const PixelRect& r : d) {
        const bool edge = r.Width() == 1 || r.Height() == 1;
        const bool known =
            r == still.label || r == grown.label || r == still.magnifier || r == grown.magnifier;
        EXPECT_TRUE(edge || known) << r;
    }
    EXPECT_NE(std::find(d.begin(), d.end(), PixelRect{200, 100, 201, 150}), d.end()) << "the new right edge";
    EXPECT_NE(std::find(d.begin(), d.end(), PixelRect{199, 100, 200, 150}), d.end()) << "the old right edge";

    // The band appears: no old outline or label to repaint.
    AidsFrame none = still;
    none.outline = {};
    none.label = {};
    EXPECT_EQ(DirtyRects(none, still).size(), 4u + 1u);

    // The pointer reaches a monitor of another DPI: dashes, label and magnifier are all drawn anew,
    // even where they did not move.
    AidsFrame rescaled = still;
    rescaled.dpi = 192;
    const std::vector<PixelRect> all = DirtyRects(still, rescaled);
    // A new DPI counts as a change to every part, so the sum is that of a full repaint: edges,
    // label and magnifier, each old and new.
    EXPECT_EQ(all.size(), 4u + 4u + 2u + 2u);
    for (const PixelRect& e : OutlineEdges(still.outline))
        EXPECT_NE(std::find(all.begin(), all.end(), e), all.end()) << "the edge " << e;
    EXPECT_NE(std::find(all.begin(), all.end(), still.label), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), still.magnifier), all.end());
}

TEST(Dirty, TheOutlinedWindowRepaintsItsThickEdgesAndItsLabelWhenItChanges) {
    AidsFrame over{{}, {300, 180, 360, 196}, {520, 320, 642, 460}, {500, 300}};
    over.pick = {300, 200, 700, 500};
    AidsFrame next = over;
    // Another window of the same corner: the label keeps its place but not its text.
    next.pick = {300, 200, 900, 650};
    const std::vector<PixelRect> d = DirtyRects(over, next);
    ASSERT_EQ(d.size(), 4u + 4u + 2u);
    // The four old edges come first, then the four new ones, each set in the order of
    // OutlineEdges, so index 3 is the old right edge: 700 - 3 = 697.
    EXPECT_EQ(d[3], (PixelRect{697, 200, 700, 500})) << "the old right edge, three pixels wide inside";
    EXPECT_EQ(d[7], (PixelRect{897, 200, 900, 650})) << "the new right edge";
    // Equal label rectangles are still listed because the pick changed; comparing the label's
    // place alone would leave the old text on the screen.
    EXPECT_EQ(std::count(d.begin(), d.end(), over.label), 2) << "the label, old and new";
    // At 200 % the edges are six pixels wide.
    AidsFrame doubled = next;
    doubled.dpi = 192;
    const std::vector<PixelRect> twice = DirtyRects(next, doubled);
    EXPECT_NE(std::find(twice.begin(), twice.end(), PixelRect{300, 200, 900, 206}), twice.end());
    // The first press hides the outline: only its edges and the label go.
    AidsFrame pressed = next;
    pressed.pick = {};
    pressed.label = {};
    EXPECT_EQ(DirtyRects(next, pressed).size(), 4u + 1u);
}

TEST(OutlineEdgesTest, ThickEdgesStayInsideAndASmallRectangleIsFilled) {
    const std::array<PixelRect, 4> e = OutlineEdges({10, 20, 110, 70}, 3);
    EXPECT_EQ(e[0], (PixelRect{10, 20, 110, 23}));
    EXPECT_EQ(e[1], (PixelRect{10, 67, 110, 70}));
    EXPECT_EQ(e[2], (PixelRect{10, 20, 13, 70}));
    EXPECT_EQ(e[3], (PixelRect{107, 20, 110, 70}));
    EXPECT_EQ(OutlineEdges({10, 20, 110, 70}, 1), OutlineEdges({10, 20, 110, 70}));
    // Two edges of 3 do not fit side by side in a width of 5, so the first rectangle takes the
    // whole area.
    EXPECT_EQ(OutlineEdges({10, 20, 15, 70}, 3)[0], (PixelRect{10, 20, 15, 70}));
    EXPECT_EQ(OutlineEdges({}, 3)[0], PixelRect{});
}

// Two monitors of different heights: a tall one left of and above the primary, which is shorter.
// Their bounding box holds space that no monitor shows: above the primary (y -300 to 0) and below
// it (y 768 to 780).
const std::vector<DisplayMonitor> kTwoMonitors{{{-1920, -300, 0, 780}, 96}, {{0, 0, 1024, 768}, 144}};
const std::vector<DisplayMonitor> kOneMonitor{{kScreen, 96}};
const std::vector<DisplayMonitor> kNoMonitor;

struct StepCase {
    const char* what;
    // A reference, so the lists have to outlive the cases; they are constants at namespace scope.
    const std::vector<DisplayMonitor>& monitors;
    PixelPoint from;
    Arrow key;
    bool shift;
    PixelPoint to;
};

TEST(ArrowKeys, OnePixelOrTenWithShiftOntoAnyMonitorButNeverWhereNoneShows) {
    // The point moves as if walked pixel by pixel and stops at the last one that a monitor shows.
    // From (-4, 772) ten steps right end at -1, since x = 0 in that row lies below the primary's
    // last row, 767. From (3, 100) ten steps left cross to -7, as the tall monitor shows that row
    // too. With no monitor at all the point stays.
    const StepCase cases[] = {
        {"left", kOneMonitor, {100, 100}, Arrow::Left, false, {99, 100}},
        {"right", kOneMonitor, {100, 100}, Arrow::Right, false, {101, 100}},
        {"up", kOneMonitor, {100, 100}, Arrow::Up, false, {100, 99}},
        {"down", kOneMonitor, {100, 100}, Arrow::Down, false, {100, 101}},
        {"shift left", kOneMonitor, {100, 100}, Arrow::Left, true, {90, 100}},
        {"shift down", kOneMonitor, {100, 100}, Arrow::Down, true, {100, 110}},
        {"left at the edge", kOneMonitor, {0, 5}, Arrow::Left, false, {0, 5}},
        {"shift left near the edge", kOneMonitor, {4, 5}, Arrow::Left, true, {0, 5}},
        {"right to the last pixel", kOneMonitor, {1020, 5}, Arrow::Right, true, {1023, 5}},
        {"down at the last row", kOneMonitor, {5, 767}, Arrow::Down, false, {5, 767}},
        {"across to the left monitor", kTwoMonitors, {3, 100}, Arrow::Left, true, {-7, 100}},
        {"back to the primary", kTwoMonitors, {-5, 100}, Arrow::Right, true, {5, 100}},
        {"up on the tall monitor, past the primary's top",
         kTwoMonitors,
         {-3, -5},
         Arrow::Up,
         true,
         {-3, -15}},
        {"the tall monitor's top", kTwoMonitors, {-3, -295}, Arrow::Up, true, {-3, -300}},
        {"the tall monitor's left", kTwoMonitors, {-1920, 0}, Arrow::Left, false, {-1920, 0}},
        {"up at the primary's top: no monitor above", kTwoMonitors, {500, 4}, Arrow::Up, true, {500, 0}},
        {"down at the primary's bottom: no monitor below",
         kTwoMonitors,
         {500, 764},
         Arrow::Down,
         true,
         {500, 767}},
        {"down on the tall monitor, below the primary's bottom",
         kTwoMonitors,
         {-1, 765},
         Arrow::Down,
         true,
         {-1, 775}},
        {"right from the tall monitor into the space below the primary",
         kTwoMonitors,
         {-4, 772},
         Arrow::Right,
         true,
         {-1, 772}},
        {"right from the tall monitor above the primary",
         kTwoMonitors,
         {-1, -100},
         Arrow::Right,
         false,
         {-1, -100}},
        {"no monitor at all", kNoMonitor, {5, 5}, Arrow::Right, false, {5, 5}},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(ArrowStep(c.from, c.key, c.shift, c.monitors), c.to) << c.what;
}

// Reports of the pointer's place after arrow keys, in the orders the window system may deliver them.
TEST(ArrowAim, OnlyTheLastKeysStartingPlaceReportedSoonAndOnceIsStaleAndOnlyWhereReportsComeLate) {
    using R = ArrowAim::Report;
    constexpr PixelPoint a{300, 220}, b{301, 220}, c{301, 221}, d{302, 221}, elsewhere{350, 260};
    // The age limit is inclusive: after a key at 100, a report at 100 + kLate is still stale, and
    // one millisecond later it is the mouse.
    constexpr std::uint32_t kLate = ArrowAim::kStaleMs;
    struct Step {
        PixelPoint from, to;
        std::uint32_t when;
    };
    struct Report {
        PixelPoint at;
        std::uint32_t when;
        R is;
    };
    struct Case {
        const char* what;
        bool lateReports; // Wine's window system; false: Windows'
        std::vector<Step> steps;
        std::vector<Report> reports;
        std::optional<PixelPoint> target; // after the reports
    };
    // A key from a to b makes b the target and a the stale place. A report of b is Aimed; a report
    // of a in time is Stale, once, and leaves the target alone. Anything else is Mouse and ends
    // the aim, so even b then reads as Mouse. A second key replaces both places, which makes the
    // older start the mouse's again. Time is a 32-bit difference: from 0xFFFFFFF0 to 5 is 21 ms,
    // despite the wrap. Where reports do not come late, no place is stale.
    const Case cases[] = {
        {"no key yet: every report is the mouse",
         true,
         {},
         {{a, 0, R::Mouse}, {b, 0, R::Mouse}},
         std::nullopt},
        {"the key's own report, then the late one of where it started",
         true,
         {{a, b, 0}},
         {{b, 2, R::Aimed}, {a, 3, R::Stale}},
         b},
        {"the late report first", true, {{a, b, 0}}, {{a, 1, R::Stale}, {b, 2, R::Aimed}}, b},
        {"the place left is stale once: the next report of it is the hand",
         true,
         {{a, b, 0}},
         {{a, 1, R::Stale}, {a, 40, R::Mouse}, {b, 41, R::Mouse}},
         std::nullopt},
        {"two keys: the newer one's starting place is stale",
         true,
         {{a, b, 0}, {b, c, 20}},
         {{b, 22, R::Stale}, {c, 23, R::Aimed}},
         c},
        {"two keys: the older one's starting place is the hand coming back",
         true,
         {{a, b, 0}, {b, c, 20}},
         {{a, 21, R::Mouse}, {c, 23, R::Mouse}},
         std::nullopt},
        {"a key back the way it came: the place returned to is the aim",
         true,
         {{a, b, 0}, {b, a, 20}},
         {{a, 21, R::Aimed}, {b, 22, R::Stale}},
         a},
        {"a mouse move ends the aim: the place left is the mouse's again",
         true,
         {{a, b, 0}},
         {{elsewhere, 1, R::Mouse}, {a, 2, R::Mouse}, {b, 3, R::Mouse}},
         std::nullopt},
        {"a hand back along the keys' trail is followed at once",
         true,
         {{a, b, 0}, {b, c, 30}, {c, d, 60}},
         {{b, 70, R::Mouse}, {a, 80, R::Mouse}},
         std::nullopt},
        {"the place just left, as long ago as a late report can be, is still stale",
         true,
         {{a, b, 100}},
         {{a, 100 + kLate, R::Stale}},
         b},
        {"the place just left, any longer ago, is the hand",
         true,
         {{a, b, 100}},
         {{a, 101 + kLate, R::Mouse}},
         std::nullopt},
        {"a place left again starts its time again",
         true,
         {{a, b, 0}, {b, a, 10}, {a, b, 800}},
         {{a, 800 + kLate, R::Stale}},
         b},
        {"the clock wraps between the key and the report",
         true,
         {{a, b, 0xFFFFFFF0u}},
         {{a, 5, R::Stale}},
         b},
        {"Windows: the place left at once after the key is the hand",
         false,
         {{a, b, 0}},
         {{a, 1, R::Mouse}},
         std::nullopt},
        {"Windows: the key's own report, then the hand",
         false,
         {{a, b, 0}, {b, c, 20}},
         {{c, 21, R::Aimed}, {b, 22, R::Mouse}},
         std::nullopt},
    };
    for (const Case& k : cases) {
        ArrowAim aim(k.lateReports);
        for (const Step& s : k.steps)
            aim.Stepped(s.from, s.to, s.when);
        // The order matters: each report may use up the stale place or end the aim, and so changes
        // how the next is judged.
        for (const Report& r : k.reports)
            EXPECT_EQ(aim.Classify(r.at, r.when), r.is)
                << k.what << ": the report at " << r.at << ", " << r.when;
        // A Mouse report leaves no target; after Aimed and Stale ones the end of the last key's
        // move remains.
        EXPECT_EQ(aim.Target(), k.target) << k.what;
    }
}

} // namespace
} // namespace tarnwick
