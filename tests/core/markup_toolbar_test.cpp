/*
 * Checks where the markup toolbar goes and what lies under a pixel of it, all as plain geometry
 * with no window. LayOutMarkupToolbar turns a band, a monitor and a DPI into a box with one row of
 * buttons, and ToolbarButtonAt searches that result for a point. BandMonitor picks the monitor for
 * a band, and with it a rectangle and a DPI of the kind the layout takes.
 */
#include "core/markup_toolbar.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace tarnwick {

// Lets a failed check print the rectangle. It stands outside the unnamed namespace because lookup
// by argument type would not find it in there. The closing round bracket says that right and
// bottom are the first pixels outside.
static std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
    return os << "[" << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr PixelRect kScreen{0, 0, 1024, 768};
// The toolbar at 100 %: 18 buttons of 24, 16 gaps of 2, the separator of 8 and the padding.
constexpr int kWidth = 478, kHeight = 30;

bool Contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

struct Placement {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    PixelRect band;
    PixelRect monitor;
    unsigned dpi;
    PixelRect expected;
};

class ToolbarPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(ToolbarPlacement, GoesBesideTheBandAndStaysOnItsMonitor) {
    const Placement& p = GetParam();
    const MarkupToolbar bar = LayOutMarkupToolbar(p.band, p.monitor, p.dpi);
    EXPECT_EQ(bar.box, p.expected);
    EXPECT_EQ(bar.buttons.back().box.right + bar.metrics.pad, bar.box.right)
        << "the last swatch ends the row";
}

// The margin is 6 at 96 DPI. A band ending at 300 puts the toolbar at 306; one ending at 740 would
// need 740 + 6 + 30 = 776 of 768 rows, so the toolbar goes above, at 500 - 6 - 30 = 464. With no
// room on either side it sits inside the band's bottom, at 768 - 36 = 732. Sideways it slides left
// to 1024 - 478 = 546, but not past the monitor's left edge, even if its right end then sticks
// out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarPlacement,
    ::testing::Values(
        Placement{"Below", {100, 100, 400, 300}, kScreen, 96, {100, 306, 100 + kWidth, 336}},
        Placement{"AboveWhenNoRoomBelow", {100, 500, 400, 740}, kScreen, 96, {100, 464, 100 + kWidth, 494}},
        Placement{"InsideTheBandsBottomWhenItFillsTheMonitor", kScreen, kScreen, 96, {0, 732, kWidth, 762}},
        Placement{
            "PushedLeftAtTheMonitorsRightEdge", {900, 100, 1000, 200}, kScreen, 96, {546, 206, 1024, 236}},
        Placement{"FromTheLeftEdgeOfAMonitorNarrowerThanTheToolbar",
                  {10, 10, 100, 100},
                  {0, 0, 400, 300},
                  96,
                  {0, 106, kWidth, 136}},
        Placement{"LeftOfAndAboveThePrimaryMonitor",
                  {-500, 600, -100, 770},
                  {-1920, -300, 0, 780},
                  96,
                  {-500, 564, -500 + kWidth, 594}},
        // At 200 % every length doubles: the margin too.
        Placement{"TwiceAsLargeAt192Dpi",
                  {1200, 100, 1600, 400},
                  {1024, 0, 3584, 1440},
                  192,
                  {1200, 412, 1200 + 2 * kWidth, 412 + 2 * kHeight}},
        // On the short monitor of a pair: below its band would leave the monitor, though the
        // virtual screen goes on there.
        Placement{
            "AboveOnAShortMonitor", {600, 300, 900, 380}, {512, 0, 1024, 400}, 96, {546, 264, 1024, 294}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolbarPlacement, NeverLeavesAMonitorLargeEnoughForItWhereverTheBand) {
    for (const unsigned dpi : {96u, 120u, 144u, 192u}) {
        const PixelRect monitor{-1000, -200, 1200, 1100};
        // Starts 100 pixels outside the monitor and ends beyond its far side, so bands that miss
        // it altogether are covered too. The largest band has the monitor's own size, 2200 by
        // 1300.
        for (int top = -300; top < 1200; top += 37)
            for (int left = -1100; left < 1300; left += 53)
                for (const PixelPoint size :
                     {PixelPoint{1, 1}, PixelPoint{300, 200}, PixelPoint{2200, 1300}}) {
                    const PixelRect band{left, top, left + size.x, top + size.y};
                    const MarkupToolbar bar = LayOutMarkupToolbar(band, monitor, dpi);
                    ASSERT_TRUE(Contains(monitor, bar.box)) << band << " at " << dpi << ": " << bar.box;
                }
    }
}

TEST(ToolbarButtons, OneRowOfToolsThenColoursEachFoundByItsPixelsAndNoneBetween) {
    for (const unsigned dpi : {96u, 192u}) {
        const MarkupToolbar bar = LayOutMarkupToolbar({100, 100, 400, 300}, kScreen, dpi);
        const int side = dpi == 96 ? 24 : 48;
        for (std::size_t i = 0; i < kToolbarButtons; ++i) {
            const ToolbarButton& b = bar.buttons[i];
            EXPECT_EQ(b.box.Width(), side);
            EXPECT_EQ(b.box.Height(), side);
            EXPECT_TRUE(Contains(bar.box, b.box));
            if (i < kMarkToolCount) {
                EXPECT_EQ(b.tool, kMarkTools[i]);
            } else {
                EXPECT_FALSE(b.tool);
                EXPECT_EQ(b.colorIndex, i - kMarkToolCount);
            }
            if (i > 0) {
                EXPECT_GE(b.box.left, bar.buttons[i - 1].box.right) << "button " << i << " overlaps";
            }
            // Its corners find it; the pixel just before it is a gap.
            EXPECT_EQ(ToolbarButtonAt(bar, {b.box.left, b.box.top}), b);
            EXPECT_EQ(ToolbarButtonAt(bar, {b.box.right - 1, b.box.bottom - 1}), b);
            EXPECT_EQ(ToolbarButtonAt(bar, {b.box.left - 1, b.box.top}), std::nullopt);
        }
        EXPECT_GT(bar.buttons[kMarkToolCount].box.left - bar.buttons[kMarkToolCount - 1].box.right,
                  bar.buttons[1].box.left - bar.buttons[0].box.right)
            << "the colours stand apart from the tools";
        EXPECT_EQ(ToolbarButtonAt(bar, {bar.box.left, bar.box.top}), std::nullopt) << "the padding";
        EXPECT_EQ(ToolbarButtonAt(bar, {200, 200}), std::nullopt) << "off the toolbar";
    }
}

TEST(BandMonitor, IsTheOneSharingMostOfTheBandOrTheNearestForABandOnNone) {
    const std::vector<DisplayMonitor> desk = {{{0, 0, 1024, 768}, 96}, {{1024, 0, 3584, 1440}, 192}};
    struct Case {
        PixelRect band;
        int monitor;
    };
    // The second band has 124 columns on the first monitor and 276 on the second, the third 24 and
    // 16. The last two touch neither: one lies 132 pixels below the first, the other 60 below the
    // second.
    for (const Case c :
         {Case{{100, 100, 300, 300}, 0}, Case{{900, 100, 1300, 300}, 1}, Case{{1000, 100, 1040, 300}, 0},
          Case{{200, 900, 300, 1000}, 0}, Case{{1100, 1500, 1200, 1600}, 1}}) {
        const DisplayMonitor* m = BandMonitor(c.band, desk);
        ASSERT_NE(m, nullptr);
        // Compares addresses: the result points into the caller's list, which must outlive it.
        EXPECT_EQ(m, &desk[static_cast<std::size_t>(c.monitor)]) << c.band;
    }
    EXPECT_EQ(BandMonitor({0, 0, 10, 10}, {}), nullptr);
}

} // namespace
} // namespace tarnwick
