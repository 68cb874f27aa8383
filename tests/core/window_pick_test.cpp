#include "core/window_pick.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

// Two monitors, the second left of and above the first (negative screen pixels), and three
// windows, topmost first: a dialog over an editor, and a window reaching across both monitors.
const std::vector<DisplayMonitor> kMonitors = {{{0, 0, 1920, 1080}, 96}, {{-1280, -200, 0, 824}, 144}};
const std::vector<ListedWindow> kWindows = {
    {{300, 200, 700, 500}, 11},   // the dialog
    {{100, 100, 1100, 900}, 22},  // the editor under it
    {{-400, 600, 250, 1000}, 33}, // across the monitors' edge
};

TEST(PickAtTest, TheTopmostWindowUnderThePointerElseTheMonitor) {
    struct Row {
        const char* what;
        PixelPoint at;
        PickTarget expected;
    };
    const Row rows[] = {
        {"inside the dialog", {500, 300}, {{300, 200, 700, 500}, 11}},
        {"the dialog's first pixel", {300, 200}, {{300, 200, 700, 500}, 11}},
        {"the dialog's last pixel", {699, 499}, {{300, 200, 700, 500}, 11}},
        // One past the right and bottom edges is the next window's.
        {"just right of the dialog", {700, 300}, {{100, 100, 1100, 900}, 22}},
        {"just below the dialog", {500, 500}, {{100, 100, 1100, 900}, 22}},
        // The editor is taken whole, the dialog over it included: nothing is clipped away.
        {"the editor beside the dialog", {150, 150}, {{100, 100, 1100, 900}, 22}},
        {"on the other monitor, in a window", {-300, 700}, {{-400, 600, 250, 1000}, 33}},
        {"the bare desktop of the first monitor", {1500, 1000}, {{0, 0, 1920, 1080}, 0}},
        {"the bare desktop of the second", {-1000, 0}, {{-1280, -200, 0, 824}, 0}},
        // Beside the smaller monitor, where no monitor shows: the nearest one.
        {"below the second monitor", {-1000, 1000}, {{-1280, -200, 0, 824}, 0}},
    };
    for (const Row& r : rows) {
        const std::optional<PickTarget> got = PickAt(r.at, kWindows, kMonitors);
        ASSERT_TRUE(got) << r.what;
        EXPECT_EQ(*got, r.expected) << r.what;
    }
}

TEST(PickAtTest, TheListsOrderDecidesNotTheSizeNorTheHandle) {
    // The same rectangles with the editor listed on top: the dialog is under it and never found.
    const std::vector<ListedWindow> editorOnTop = {kWindows[1], kWindows[0]};
    EXPECT_EQ(PickAt({500, 300}, editorOnTop, kMonitors)->handle, 22u);
    EXPECT_EQ(WindowUnder({500, 300}, editorOnTop), std::optional<std::size_t>(0));
    EXPECT_EQ(WindowUnder({1500, 1000}, kWindows), std::nullopt);
}

TEST(PickAtTest, NoWindowsAndNoMonitorsIsNothing) {
    EXPECT_EQ(PickAt({5, 5}, {}, {}), std::nullopt);
    // An empty rectangle (a window clipped off the screen) holds no point.
    const std::vector<ListedWindow> empty = {{{10, 10, 10, 50}, 1}, {{}, 2}};
    EXPECT_EQ(WindowUnder({10, 20}, empty), std::nullopt);
    EXPECT_EQ(WindowUnder({0, 0}, empty), std::nullopt);
}

TEST(ClipToScreenTest, OnlyThePartOnTheScreenAndEmptyForNone) {
    const PixelRect screen{-1280, -200, 1920, 1080};
    struct Row {
        PixelRect window;
        PixelRect expected;
    };
    const Row rows[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},
        // A maximised window's border hangs a few pixels past the screen.
        {{-8, -8, 1928, 1048}, {-8, -8, 1920, 1048}},
        {{-1300, -210, -1200, 0}, {-1280, -200, -1200, 0}},
        {{1900, 1000, 2500, 1400}, {1900, 1000, 1920, 1080}},
        {{2000, 0, 2400, 300}, {}},
        {{-32000, -32000, -31800, -31900}, {}}, // where Windows parks a minimised window
        {{100, 100, 100, 400}, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ClipToScreen(r.window, screen), r.expected)
            << r.window.left << "," << r.window.top << "," << r.window.right << "," << r.window.bottom;
}

TEST(CropOfTest, TheSameCropAsADragFromTheFirstPixelToOnePastTheLast) {
    SelectionRect drag;
    drag.Reset();
    drag.Press(kButtonLeft, 300.0f, 200.0f);
    drag.Move(kButtonLeft, 700.0f, 500.0f);
    drag.Release(kButtonLeft);
    EXPECT_EQ(CropOf({300, 200, 700, 500}), drag.MakeCropRect());
    EXPECT_EQ(CropOf({0, 0, 1920, 1080}), (CropRect{0, 0, 1920, 1080}));
}

} // namespace
} // namespace tarnwick
