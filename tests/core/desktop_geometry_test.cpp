/*
 * Checks the geometry that links the monitors, the overlay, the mouse and the snapshot. The
 * monitors' rectangles join into one virtual screen, and a client point of the overlay becomes a
 * screen point by adding that screen's origin, which is negative when a monitor lies left of or
 * above the primary. A crop is cut down to the snapshot, whereas a region to be captured again
 * must fit today's screen whole. Rectangles are half-open throughout: right and bottom are the
 * first column and row outside.
 */
#include "core/desktop_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

struct Layout {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    std::vector<PixelRect> monitors;
    // The smallest rectangle round all monitors that are not empty: {0, 0, 1920, 1080} with
    // {-1280, -1024, 0, 0} gives {-1280, -1024, 1920, 1080}.
    PixelRect virtualScreen;
    // A client point of the overlay and the screen point it stands for.
    PointF client;
    PointF screen;
};

// Holds no state; it ties the TEST_P body to the list of layouts, and each layout runs as a test
// of its own.
class DesktopLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(DesktopLayouts, OverlayCoversEveryMonitorAndMapsClientToScreen) {
    const Layout& l = GetParam();
    const PixelRect v = VirtualScreenOf(l.monitors);
    EXPECT_EQ(v, l.virtualScreen);
    for (const PixelRect& m : l.monitors) {
        // An empty entry still has coordinates: {500, 500, 500, 900} reaches down to 900 while the
        // expected screen ends at 600. Without this skip the check of the bottom would fail on an
        // entry that is rightly ignored.
        if (m.IsEmpty())
            continue;
        EXPECT_LE(v.left, m.left);
        EXPECT_LE(v.top, m.top);
        EXPECT_GE(v.right, m.right);
        EXPECT_GE(v.bottom, m.bottom);
    }
    // In the left_and_above_primary layout, 1300 - 1280 = 20 and 1100 - 1024 = 76. A point in a
    // gap is mapped in the same way, although no monitor shows it.
    EXPECT_EQ(ClientToScreenPixels(v, l.client.x, l.client.y), l.screen);
    // The overlay's top-left client pixel is the virtual screen's origin.
    EXPECT_EQ(ClientToScreenPixels(v, 0.0f, 0.0f),
              (PointF{static_cast<float>(v.left), static_cast<float>(v.top)}));
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, DesktopLayouts,
    ::testing::Values(Layout{"one", {{0, 0, 1024, 768}}, {0, 0, 1024, 768}, {10, 20}, {10, 20}},
                      Layout{"left_and_above_primary",
                             {{0, 0, 1920, 1080}, {-1280, -1024, 0, 0}},
                             {-1280, -1024, 1920, 1080},
                             {1300, 1100},
                             {20, 76}},
                      Layout{"mixed_sizes",
                             {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
                             {0, 0, 3200, 1080},
                             {3199, 1079},
                             {3199, 1079}},
                      Layout{"portrait_beside_landscape",
                             {{0, 0, 1080, 1920}, {1080, 420, 3000, 1500}},
                             {0, 0, 3000, 1920},
                             {2000, 500},
                             {2000, 500}},
                      Layout{"primary_right_of_portrait",
                             {{0, 0, 2560, 1440}, {-1200, -240, 0, 1680}},
                             {-1200, -240, 2560, 1680},
                             {1200.5f, 240.25f},
                             {0.5f, 0.25f}},
                      Layout{"gap_between",
                             {{0, 0, 1024, 768}, {1280, 0, 2304, 768}},
                             {0, 0, 2304, 768},
                             {1100, 5},
                             {1100, 5}},
                      Layout{"empty_entry_ignored",
                             {{500, 500, 500, 900}, {0, 0, 800, 600}},
                             {0, 0, 800, 600},
                             {1, 1},
                             {1, 1}}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(VirtualScreen, NoMonitorGivesAnEmptyRectangle) {
    EXPECT_TRUE(VirtualScreenOf({}).IsEmpty());
    // Its width is 0, which makes it empty in spite of its height of 10. A list of such entries
    // has to end like a list with none.
    const std::vector<PixelRect> onlyEmpty{{10, 10, 10, 20}};
    EXPECT_TRUE(VirtualScreenOf(onlyEmpty).IsEmpty());
}

TEST(MonitorUnderAPoint, TheOneThatShowsItOrTheNearestOneForSpaceNoMonitorShows) {
    // A primary, a shorter monitor right of it, a taller one left of and above it.
    const std::vector<DisplayMonitor> monitors{
        {{0, 0, 1920, 1080}, 96}, {{1920, 0, 3200, 720}, 192}, {{-1280, -400, 0, 1200}, 144}};
    struct Case {
        const char* what;
        PixelPoint point;
        int monitor; // index into `monitors`; -1: none
    };
    // Outside every monitor the nearest one wins. {1990, 1070} is about 70 pixels right of the
    // primary but about 350 below the short monitor, so the primary is chosen. {5, -300} is about
    // 5 from the left monitor and 300 above the primary, so the left one is.
    const Case cases[] = {
        {"inside the primary", {500, 500}, 0},
        {"the primary's origin", {0, 0}, 0},
        {"the primary's last pixel", {1919, 1079}, 0},
        {"one past it to the right: the short monitor", {1920, 500}, 1},
        {"the short monitor's last row", {2500, 719}, 1},
        {"below the short monitor: nearest is the short one", {2500, 725}, 1},
        {"far below the short monitor: the primary is nearer", {1990, 1070}, 0},
        {"left of the primary, negative x", {-1, 500}, 2},
        {"the left monitor's origin, negative both ways", {-1280, -400}, 2},
        {"above the primary: the left monitor's edge is nearer", {5, -300}, 2},
        {"above the primary, further right: the primary's top is nearer", {800, -5}, 0},
        {"below everything, left: the left monitor", {-600, 1300}, 2},
    };
    for (const Case& c : cases) {
        const DisplayMonitor* got = MonitorAt(c.point, monitors);
        // Stops the test on null, so that a failure is reported as no monitor and not as a wrong
        // one.
        ASSERT_NE(got, nullptr) << c.what;
        // Compares addresses: the result points into the list that was passed in, so that list has
        // to outlive it.
        EXPECT_EQ(got, &monitors[static_cast<std::size_t>(c.monitor)]) << c.what;
    }
    EXPECT_EQ(MonitorAt({0, 0}, {}), nullptr) << "no monitor";
    // The empty entry comes first and lies exactly on the point asked for, so it would win on
    // distance if it were not skipped.
    const std::vector<DisplayMonitor> withEmpty{{{0, 0, 0, 0}, 96}, {{10, 10, 20, 20}, 96}};
    EXPECT_EQ(MonitorAt({0, 0}, withEmpty), &withEmpty[1]) << "an empty entry is no monitor";
    // Counted to the nearest pixel shown, 150 - 99 and 201 - 150 are both 51. The 201 makes the
    // tie exact, because the first monitor's last column is 99 and not 100.
    const std::vector<DisplayMonitor> twins{{{0, 0, 100, 100}, 96}, {{201, 0, 300, 100}, 192}};
    EXPECT_EQ(MonitorAt({150, 50}, twins), &twins[0]) << "halfway between: the first";
}

TEST(ClientToScreen, FractionalPointsKeepTheirFractionOnANegativeOrigin) {
    // A desktop whose origin is left of and above the primary monitor.
    const PixelRect v{-1280, -1024, 1920, 1080};
    // -1280 + 10.5 = -1269.5 and -1024 + 20.25 = -1003.75. Halves and quarters are exact in a
    // float at this size, so the comparison needs no tolerance.
    EXPECT_EQ(ClientToScreenPixels(v, 10.5f, 20.25f), (PointF{-1269.5f, -1003.75f}));
}

TEST(MouseCoordinates, TheSixteenBitsOfAMessageUnwrapNearTheLastPlaceAcrossEveryBoundary) {
    struct Case {
        const char* what;
        int truth; // the coordinate the message stands for
        int near;  // the pointer's last place
    };
    // Of all the values that share the same low 16 bits, the one nearest the last place is wanted.
    // 40000 arrives as -25536; adding 65536 gives 40000, only 10 from 39990. This holds while the
    // pointer moves less than 32768 between two messages, and the last row, a move of 32766, comes
    // close to that limit.
    const Case cases[] = {
        {"small, inside the first monitor", 100, 500},
        {"zero", 0, 3},
        {"left of the window (a captured drag)", -40, 10},
        {"the last one 16 bits hold", 32767, 32760},
        {"the first one past it", 32768, 32767},
        {"past it, coming from the left", 32770, 32000},
        {"the lowest one 16 bits hold", -32768, -32760},
        {"one below it", -32769, -32768},
        {"far right on a wide virtual screen", 40000, 39990},
        {"a whole wrap and one", 65537, 65500},
        {"from far right back to the start", 5, 30000},
        {"a jump of nearly half the range", 32767 + 1000, 1001},
    };
    for (const Case& c : cases) {
        // Cuts the coordinate down to what a message carries, its low 16 bits read as signed:
        // 32768 becomes -32768, 65537 becomes 1, and -40 stays -40.
        const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.truth & 0xFFFF));
        EXPECT_EQ(UnwrapMouseCoordinate(low, c.near), c.truth) << c.what;
    }
}

struct ClipCase {
    const char* name;
    // A crop is a corner with a width and a height, while the expected rectangle has its right and
    // bottom edges: {10, 20, 30, 40} becomes {10, 20, 40, 60}.
    CropRect crop;
    PixelRect expected; // empty: nothing to deliver
};

class CropClipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(CropClipping, KeepsOnlyWhatLiesOnTheSnapshot) {
    const ClipCase& c = GetParam();
    const PixelRect r = ClipCropToSnapshot(c.crop, 200, 100);
    // An empty result may carry any coordinates, so only its emptiness is checked and the
    // coordinates go into the failure message.
    if (c.expected.IsEmpty()) {
        EXPECT_TRUE(r.IsEmpty()) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    } else {
        EXPECT_EQ(r, c.expected);
    }
}

// The far edge is worked out from the crop's own corner before clipping: {-5, -7, 10, 10} ends at
// 5 and 3, so 5 by 3 pixels remain and the crop is not pushed inside at full size. In the last row
// 32000 + 32000 = 64000 is more than a signed 16-bit number holds, and the result must still be
// empty.
INSTANTIATE_TEST_SUITE_P(
    Snapshot200x100, CropClipping,
    ::testing::Values(ClipCase{"inside", {10, 20, 30, 40}, {10, 20, 40, 60}},
                      ClipCase{"whole", {0, 0, 200, 100}, {0, 0, 200, 100}},
                      ClipCase{"two_by_two_at_corner", {198, 98, 2, 2}, {198, 98, 200, 100}},
                      ClipCase{"past_right_and_bottom", {190, 95, 30, 30}, {190, 95, 200, 100}},
                      ClipCase{"negative_origin", {-5, -7, 10, 10}, {0, 0, 5, 3}},
                      ClipCase{"larger_than_snapshot", {-10, -10, 500, 500}, {0, 0, 200, 100}},
                      ClipCase{"wholly_right", {200, 0, 10, 10}, {}},
                      ClipCase{"wholly_above", {0, -20, 10, 20}, {}},
                      ClipCase{"zero_width", {10, 10, 0, 10}, {}},
                      ClipCase{"negative_height", {10, 10, 5, -3}, {}},
                      ClipCase{"sum_beyond_16_bits", {32000, 0, 32000, 10}, {}}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(CropClipping, SnapshotWithoutSizeDeliversNothing) {
    // The crop has a size of its own, so the empty result comes from the snapshot; one side of 0
    // is enough.
    EXPECT_TRUE(ClipCropToSnapshot({0, 0, 10, 10}, 0, 100).IsEmpty());
    EXPECT_TRUE(ClipCropToSnapshot({0, 0, 10, 10}, 100, 0).IsEmpty());
}

TEST(OnScreen, OnlyARegionWhollyInsideTodaysScreenIsCapturedAgain) {
    const PixelRect screen{0, 0, 1024, 768};
    const PixelRect twoMonitors{-1280, -200, 1024, 768};
    struct Case {
        const char* what;
        PixelRect region;
        PixelRect screen;
        bool within;
    };
    // A right edge of 1024 still fits a screen that ends at 1024, while 1025 does not. The region
    // {-1200, 0, -1000, 100} appears twice with a different screen, so the answer depends on the
    // monitors present now. An empty region is refused even though its corner lies on the screen.
    const Case cases[] = {
        {"well inside", {240, 170, 404, 298}, screen, true},
        {"the whole screen", {0, 0, 1024, 768}, screen, true},
        {"touching the bottom-right corner", {1000, 700, 1024, 768}, screen, true},
        {"one pixel past the right edge", {1000, 700, 1025, 768}, screen, false},
        {"one pixel past the bottom edge", {1000, 700, 1024, 769}, screen, false},
        {"left of the screen", {-10, 10, 20, 20}, screen, false},
        {"above the screen", {10, -1, 20, 20}, screen, false},
        {"wholly off, as after a monitor was unplugged", {-1200, 0, -1000, 100}, screen, false},
        {"on the unplugged monitor while it is there", {-1200, 0, -1000, 100}, twoMonitors, true},
        {"an empty region", {10, 10, 10, 10}, screen, false},
        {"no screen at all", {0, 0, 1, 1}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionLiesWithin(c.region, c.screen), c.within) << c.what;
}

} // namespace
} // namespace tarnwick
