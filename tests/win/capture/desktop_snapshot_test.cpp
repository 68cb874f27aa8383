// The snapshot and the crop that replaces the clip control: exact pixels at the rectangle's place,
// unscaled, with the parts off the snapshot left out.
#include <gtest/gtest.h>

#include "capture/desktop_snapshot.h"
#include "win/support/capture_test_support.h"
#include "win/support/trace_file.h"

namespace tarnwick {
namespace {

using namespace capture_test;

constexpr int kSnapW = 64;
constexpr int kSnapH = 48;

struct CutCase {
    const char* name;
    CropRect crop;
    // Where the cut-out's top-left pixel comes from, and its size; width 0: nothing comes out.
    int fromX, fromY, width, height;
};

class CutOut : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutOut, TakesTheSnapshotPixelsAtTheRectangle) {
    const CutCase& c = GetParam();
    DesktopSnapshot snapshot;
    ASSERT_TRUE(snapshot.Adopt(MakeBitmap(kSnapW, kSnapH, PatternAt)));
    ASSERT_EQ(snapshot.Width(), kSnapW);
    ASSERT_EQ(snapshot.Height(), kSnapH);
    const long gdiBefore = g_liveHandles.gdi;

    const SnapshotCut cut = snapshot.CutOut(c.crop);
    const DibSection& out = cut.picture;
    // An adopted bitmap lies at the screen's origin: the area shown is the clipped crop itself.
    const PixelRect shown =
        c.width == 0 ? PixelRect{} : PixelRect{c.fromX, c.fromY, c.fromX + c.width, c.fromY + c.height};
    EXPECT_EQ(cut.screenArea, shown);
    if (c.width == 0) {
        EXPECT_EQ(out.Bits(), nullptr);
        EXPECT_EQ(g_liveHandles.gdi, gdiBefore) << "a refused cut must not leave GDI objects behind";
        return;
    }
    ASSERT_NE(out.Bits(), nullptr);
    const Pixels p = ReadSection(out);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ASSERT_EQ(p.at(x, y), PatternAt(c.fromX + x, c.fromY + y)) << "at " << x << "," << y;
    // Cutting leaves the snapshot as it was, ready to paint from.
    EXPECT_TRUE(snapshot.IsHeld());
    EXPECT_EQ(g_liveHandles.gdi, gdiBefore + 2) << "only the cut-out's section and its DC stay alive";
}

INSTANTIATE_TEST_SUITE_P(
    Snapshot64x48, CutOut,
    ::testing::Values(CutCase{"inside", {10, 7, 20, 13}, 10, 7, 20, 13},
                      CutCase{"two_by_two", {30, 20, 2, 2}, 30, 20, 2, 2},
                      CutCase{"whole", {0, 0, kSnapW, kSnapH}, 0, 0, kSnapW, kSnapH},
                      CutCase{"bottom_right_corner", {62, 46, 2, 2}, 62, 46, 2, 2},
                      CutCase{"clipped_right_and_bottom", {50, 40, 30, 30}, 50, 40, 14, 8},
                      CutCase{"clipped_left_and_top", {-6, -4, 16, 12}, 0, 0, 10, 8},
                      CutCase{"wholly_outside", {kSnapW, 0, 10, 10}, 0, 0, 0, 0},
                      CutCase{"wholly_left", {-20, 5, 20, 10}, 0, 0, 0, 0},
                      CutCase{"zero_size", {10, 10, 0, 0}, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(DesktopSnapshot, TheVirtualScreenIsWhatTheSystemCallsIt) {
    // The monitors together are the system's virtual screen, negative origins included.
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const PixelRect expected{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                             y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_EQ(CurrentVirtualScreen(), expected);
}

TEST(DesktopSnapshot, TakesTheScreenOneToOne) {
    // A part of the screen well inside it, away from the origin, so an offset copy shows.
    const RECT area{200, 150, 520, 390};
    PatternWindow pattern(area);
    ASSERT_TRUE(pattern.ok) << "the pattern never reached the screen";

    DesktopSnapshot snapshot;
    ASSERT_TRUE(snapshot.Take({180, 130, 540, 410}));
    EXPECT_EQ(snapshot.Width(), 360);
    EXPECT_EQ(snapshot.Height(), 280);
    EXPECT_EQ(snapshot.Area(), (PixelRect{180, 130, 540, 410})) << "where on the screen it was taken";
    const SnapshotCut all = snapshot.CutOut({0, 0, 360, 280});
    EXPECT_EQ(all.screenArea, snapshot.Area());
    EXPECT_EQ(snapshot.CutOut({-5, 10, 30, 40}).screenArea, (PixelRect{180, 140, 205, 180}))
        << "the part shown, on the screen, clipped to the snapshot";
    const Pixels p = ReadSection(all.picture);
    ASSERT_EQ(p.width, 360);
    int mismatches = 0;
    for (int y = 20; y < 260; ++y)
        for (int x = 20; x < 340; ++x)
            mismatches += p.at(x, y) != PatternAt(180 + x, 130 + y);
    EXPECT_EQ(mismatches, 0);
}

TEST(DesktopSnapshot, ReleaseFreesEverythingAndEmptyAreasAreRefused) {
    const long gdiBefore = g_liveHandles.gdi;
    {
        DesktopSnapshot snapshot;
        ASSERT_TRUE(snapshot.Take({0, 0, 100, 80}));
        EXPECT_GT(g_liveHandles.gdi, gdiBefore);
        snapshot.Release();
        EXPECT_FALSE(snapshot.IsHeld());
        EXPECT_EQ(g_liveHandles.gdi, gdiBefore);
        EXPECT_EQ(snapshot.CutOut({0, 0, 10, 10}).picture.Bits(), nullptr);

        EXPECT_FALSE(snapshot.Take({10, 10, 10, 50}));
        EXPECT_FALSE(snapshot.IsHeld());
        ASSERT_TRUE(snapshot.Take({0, 0, 30, 30}));
    }
    EXPECT_EQ(g_liveHandles.gdi, gdiBefore) << "the destructor releases a held snapshot";
}

// The crop rectangle has 16-bit sides: the widest snapshot is the one whose every pixel it can name.
TEST(DesktopSnapshot, RefusedAreasLeaveATraceLineAndTheLargestSideIsCutToThePixel) {
    TempFolder temp;
    trace_test::TraceToFile trace(temp / L"trace.txt");
    DesktopSnapshot snapshot;
    struct Refused {
        const char* name;
        PixelRect area;
        const char* line;
    };
    for (const Refused& r :
         {Refused{"empty", {10, 10, 10, 50}, "snapshot: empty rectangle failed, error 0"},
          Refused{"upside down", {10, 60, 20, 50}, "snapshot: empty rectangle failed, error 0"},
          Refused{"one pixel too wide",
                  {0, 0, kMaxSnapshotSide + 1, 1},
                  "snapshot: side above 32767 pixels failed, error 32768"},
          Refused{"one pixel too tall",
                  {-5, 0, -4, kMaxSnapshotSide + 1},
                  "snapshot: side above 32767 pixels failed, error 32768"}}) {
        SCOPED_TRACE(r.name);
        const std::size_t before = trace.Count(r.line);
        EXPECT_FALSE(snapshot.Take(r.area));
        EXPECT_FALSE(snapshot.IsHeld());
        EXPECT_EQ(trace.Count(r.line), before + 1) << trace.Text();
    }
    ASSERT_TRUE(snapshot.Take({0, 0, kMaxSnapshotSide, 1})) << "the widest side still taken";
    EXPECT_EQ(snapshot.Width(), kMaxSnapshotSide);

    // Cuts at the far end of such a snapshot: the crop's sides add up past 32767 only in int.
    ASSERT_TRUE(snapshot.Adopt(MakeBitmap(kMaxSnapshotSide, 2, PatternAt)));
    struct Cut {
        CropRect crop;
        int fromX, width;
    };
    for (const Cut& c : {Cut{{32765, 0, 2, 2}, 32765, 2}, Cut{{32766, 0, 32767, 2}, 32766, 1},
                         Cut{{32767, 0, 2, 2}, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.crop.left << ", " << c.crop.width << " wide");
        const Pixels p = ReadSection(snapshot.CutOut(c.crop).picture);
        ASSERT_EQ(p.width, c.width);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                EXPECT_EQ(p.at(x, y), PatternAt(c.fromX + x, y)) << x << "," << y;
    }
}

} // namespace
} // namespace tarnwick
