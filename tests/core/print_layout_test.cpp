#include "core/print_layout.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The page Wine's PostScript driver reports for an A4 printer at 300 dpi.
constexpr PrinterPage kA4At300{300, 300, 2479, 3508};

struct PlaceCase {
    const char* name;
    int width;
    int height;
    int x;
    int y;
    PrinterPage page;
    PrintPlacement expected;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, OwnSizeAtNinetySixDpiShrunkToFit) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(PlacePicture(c.width, c.height, c.x, c.y, c.page), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Placement,
    ::testing::Values(
        // 480 pixels are 5 inches: 1500 printer pixels at 300 dpi.
        PlaceCase{"five_inches", 480, 240, 100, 300, kA4At300, {100, 300, 1500, 750}},
        PlaceCase{"one_inch_at_600", 96, 96, 100, 300, {600, 600, 4958, 7016}, {100, 300, 600, 600}},
        PlaceCase{"unequal_resolutions", 96, 96, 100, 300, {300, 600, 2479, 7016}, {100, 300, 300, 600}},
        PlaceCase{"same_as_screen", 50, 40, 100, 300, {96, 96, 800, 1100}, {100, 300, 50, 40}},
        PlaceCase{"tiny_stays_visible", 1, 1, 100, 300, {72, 72, 595, 842}, {100, 300, 1, 1}},
        PlaceCase{"rounds_to_nearest", 3, 5, 0, 0, {100, 100, 1000, 1000}, {0, 0, 3, 5}},
        // 2000 x 100 would be 6250 x 313: the width limits, 2379 wide, height in proportion.
        PlaceCase{"too_wide", 2000, 100, 100, 300, kA4At300, {100, 300, 2379, 119}},
        // 100 x 3000 would be 313 x 9375: the height limits, 3208 tall.
        PlaceCase{"too_tall", 100, 3000, 100, 300, kA4At300, {100, 300, 107, 3208}},
        PlaceCase{"both_too_large_height_tighter", 1000, 1500, 100, 300, kA4At300, {100, 300, 2138, 3208}},
        PlaceCase{"exactly_fits", 792, 1056, 0, 0, {300, 300, 2475, 3300}, {0, 0, 2475, 3300}},
        PlaceCase{"no_room_right", 10, 10, 2479, 300, kA4At300, {}},
        PlaceCase{"no_room_below", 10, 10, 100, 3508, kA4At300, {}},
        PlaceCase{"no_picture", 0, 10, 100, 300, kA4At300, {}},
        PlaceCase{"no_resolution", 10, 10, 100, 300, {0, 300, 2479, 3508}, {}},
        PlaceCase{"negative_origin", 10, 10, -1, 300, kA4At300, {}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Over a spread of picture sizes the result always fits the room right of and below the corner,
// never grows beyond the own size, and keeps the proportions to within one printer pixel.
TEST(Placement, AlwaysFitsAndKeepsProportions) {
    const PrinterPage page{300, 300, 2479, 3508};
    for (int w : {1, 2, 7, 96, 480, 1023, 1920, 4000, 32767}) {
        for (int h : {1, 3, 96, 600, 1080, 5000, 32767}) {
            const PrintPlacement p = PlacePicture(w, h, 100, 300, page);
            ASSERT_FALSE(p.IsEmpty()) << w << "x" << h;
            EXPECT_LE(p.x + p.width, page.width) << w << "x" << h;
            EXPECT_LE(p.y + p.height, page.height) << w << "x" << h;
            const double own = static_cast<double>(w) * 300 / 96;
            EXPECT_LE(p.width, own + 1) << w << "x" << h;
            // Same aspect, checked from the longer printed side so the rounding of a one-pixel
            // short side does not dominate.
            if (p.width >= p.height) {
                const double expectHeight = static_cast<double>(p.width) * h / w;
                EXPECT_NEAR(p.height, expectHeight, 1.0 + expectHeight * 0.01) << w << "x" << h;
            } else {
                const double expectWidth = static_cast<double>(p.height) * w / h;
                EXPECT_NEAR(p.width, expectWidth, 1.0 + expectWidth * 0.01) << w << "x" << h;
            }
        }
    }
}

} // namespace
} // namespace tarnwick
