// The window list, asked about a made-up desktop a few windows at a time, and the desktop's own
// answers against the window system.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/window_list.h"

namespace tarnwick {
namespace {

HWND Handle(std::uintptr_t n) {
    return reinterpret_cast<HWND>(n);
}

// Handles 1..count, top of the Z-order first; the windows of `listed` show at their rectangles
// (screen pixels), the others are not listed.
class MadeUpDesktop final : public IWindowQuestions {
  public:
    struct Shown {
        std::uintptr_t handle;
        PixelRect onScreen;
    };
    bool TopLevelWindows(std::vector<HWND>& topFirst) override {
        ++listings;
        for (std::uintptr_t i = 1; i <= count; ++i)
            topFirst.push_back(Handle(i));
        return !fails;
    }
    PixelRect ListedBounds(HWND window, const PixelRect& virtualScreen) override {
        asked.push_back(reinterpret_cast<std::uintptr_t>(window));
        seenScreen = virtualScreen;
        for (const Shown& s : listed)
            if (Handle(s.handle) == window)
                return s.onScreen;
        return {};
    }

    std::uintptr_t count = 0;
    std::vector<Shown> listed;
    bool fails = false;
    int listings = 0;
    std::vector<std::uintptr_t> asked;
    PixelRect seenScreen{};
};

BOOL CALLBACK AddTo(HWND w, LPARAM handles) {
    reinterpret_cast<std::vector<HWND>*>(handles)->push_back(w);
    return TRUE;
}

// A virtual screen left of and above the primary monitor's origin, as a second monitor puts it.
constexpr PixelRect kScreen{-1280, -200, 1920, 1080};

TEST(WindowList, AsksInZOrderAsFarAsEachSliceGoesAndKeepsTheListedTopFirstInClientPixels) {
    MadeUpDesktop desktop;
    desktop.count = 10;
    desktop.listed = {{2, {-1000, -100, -500, 300}}, {7, {0, 0, 800, 600}}, {9, {-1280, -200, 1920, 1080}}};
    WindowList list(&desktop);
    list.Begin(kScreen);
    EXPECT_TRUE(desktop.asked.empty()) << "only the handles are taken at the start";
    EXPECT_TRUE(list.Listing());
    EXPECT_FALSE(list.Taken());

    // Slices of 1, 3 and then to the end: `stop` is asked after each window.
    for (const int slice : {1, 3}) {
        int left = slice;
        const std::size_t before = desktop.asked.size();
        EXPECT_FALSE(list.ListSome([&] { return --left == 0; }));
        EXPECT_EQ(desktop.asked.size(), before + static_cast<std::size_t>(slice));
        EXPECT_TRUE(list.Listing());
    }
    EXPECT_TRUE(list.ListSome([] { return false; }));
    EXPECT_FALSE(list.Listing());
    EXPECT_TRUE(list.Taken());
    EXPECT_EQ(desktop.asked, (std::vector<std::uintptr_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
        << "each once, top first";
    EXPECT_EQ(desktop.seenScreen, kScreen);
    const std::vector<ListedWindow> expected = {
        {{280, 100, 780, 500}, 2}, {{1280, 200, 2080, 800}, 7}, {{0, 0, 3200, 1280}, 9}};
    EXPECT_EQ(list.TopFirst(), expected);
    EXPECT_TRUE(list.ListSome([] { return false; })) << "a complete list asks nothing more";
    EXPECT_EQ(desktop.asked.size(), 10u);
}

TEST(WindowList, FinishAsksAllThatIsLeftAndClearDropsAListingUnderWay) {
    MadeUpDesktop desktop;
    desktop.count = 6;
    desktop.listed = {{5, {0, 0, 100, 100}}};
    WindowList list(&desktop);
    list.Begin(kScreen);
    EXPECT_FALSE(list.ListSome([] { return true; }));
    list.Finish();
    EXPECT_TRUE(list.Taken());
    EXPECT_EQ(desktop.asked.size(), 6u);
    ASSERT_EQ(list.TopFirst().size(), 1u);

    list.Begin(kScreen);
    EXPECT_EQ(desktop.listings, 2);
    EXPECT_TRUE(list.TopFirst().empty()) << "a new listing starts from nothing";
    EXPECT_FALSE(list.ListSome([] { return true; }));
    list.Clear();
    EXPECT_FALSE(list.Listing());
    EXPECT_FALSE(list.Taken());
    EXPECT_TRUE(list.TopFirst().empty());
    list.Finish();
    EXPECT_EQ(desktop.asked.size(), 7u) << "nothing asked once the listing was dropped";
    EXPECT_FALSE(list.Taken());
}

TEST(WindowList, ADesktopWithoutWindowsOrWhoseListingFailedListsWhatItHas) {
    MadeUpDesktop empty;
    WindowList none(&empty);
    none.Begin(kScreen);
    EXPECT_TRUE(none.Taken()) << "complete at once";
    EXPECT_TRUE(none.TopFirst().empty());

    MadeUpDesktop failing;
    failing.count = 3;
    failing.fails = true;
    failing.listed = {{3, {0, 0, 10, 10}}};
    WindowList some(&failing);
    some.Begin(kScreen);
    some.Finish();
    EXPECT_EQ(some.TopFirst().size(), 1u) << "the windows found before the failure are kept";
}

// The desktop's answers: its handles in the order EnumWindows gives them (top of the Z-order
// first), and none of this process's windows listed, however they show.
TEST(DesktopWindowQuestions, HandsOutTheTopLevelWindowsInZOrderAndListsNoneOfOurOwn) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"TarnwickWindowListTest";
    ::RegisterClassW(&wc);
    std::vector<HWND> ours;
    for (int i = 0; i < 3; ++i) {
        HWND w = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                                   10 + 20 * i, 10, 100, 80, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(w, nullptr);
        ours.push_back(w);
    }
    std::vector<HWND> enumerated;
    ASSERT_TRUE(::EnumWindows(AddTo, reinterpret_cast<LPARAM>(&enumerated)));
    DesktopWindowQuestions desktop;
    std::vector<HWND> handed;
    EXPECT_TRUE(desktop.TopLevelWindows(handed));
    // Wine's hands out the message-only windows too, after the others: never visible, so never
    // listed.
    ASSERT_GE(handed.size(), enumerated.size());
    EXPECT_EQ(
        std::vector<HWND>(handed.begin(), handed.begin() + static_cast<std::ptrdiff_t>(enumerated.size())),
        enumerated);
    for (std::size_t i = enumerated.size(); i < handed.size(); ++i) {
        EXPECT_NE(::GetAncestor(handed[i], GA_PARENT), ::GetDesktopWindow());
        EXPECT_FALSE(::IsWindowVisible(handed[i]));
    }
    const PixelRect screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    for (HWND w : ours) {
        EXPECT_TRUE(desktop.ListedBounds(w, screen).IsEmpty());
        ::DestroyWindow(w);
    }
    EXPECT_TRUE(desktop.ListedBounds(ours[0], screen).IsEmpty()) << "a window gone is not listed";
    ::UnregisterClassW(wc.lpszClassName, instance);
}

} // namespace
} // namespace tarnwick
