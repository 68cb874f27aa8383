// The wait of a capture chosen from the menu: for a menu still open, for the closed menu's fade, for
// the screen to settle, and for no longer than its limit; on a clock of the test's own, with the
// timer's ticks given by hand, so each moment is exact.
#include "tray/snapshot_wait.h"

#include "win/support/tray_fixture.h"

namespace tarnwick::tray_test {
namespace {

class SnapshotWaitTest : public ::testing::Test {
  protected:
    SnapshotWaitTest()
        : menus(log), timerWindow(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                    nullptr, nullptr)) {}
    ~SnapshotWaitTest() override { ::DestroyWindow(timerWindow); }

    void Start() {
        wait.Start(timerWindow, [this] { runAt.push_back(now); });
    }
    // One tick of the wait's timer at `at`.
    void TickAt(ULONGLONG at) {
        now = at;
        EXPECT_TRUE(wait.OnTimer(SnapshotWait::kTimerId));
    }
    bool TimerRuns() { return ::KillTimer(timerWindow, SnapshotWait::kTimerId) != FALSE; }

    EventLog log;
    RecordingMenuPlatform menus;
    HWND timerWindow;
    ULONGLONG now = 1000;
    SnapshotWait wait{menus, [this] { return now; }};
    std::vector<ULONGLONG> runAt; // the clock at each run
};

TEST_F(SnapshotWaitTest, ACloseMenusFadeIsWaitedForAndThenTheScreenIsGivenItsSettle) {
    menus.fadeLooks = 1; // seen at the start, gone at the first tick
    Start();
    ASSERT_TRUE(wait.Waiting());
    EXPECT_TRUE(runAt.empty()) << "no snapshot while the chosen item still fades out";
    TickAt(1015); // the fade is gone from here
    TickAt(1015 + SnapshotWait::kSettleMs - 1);
    EXPECT_TRUE(runAt.empty()) << "run before what lay under the fade was drawn again";
    TickAt(1015 + SnapshotWait::kSettleMs);
    EXPECT_EQ(runAt, std::vector<ULONGLONG>{1015 + SnapshotWait::kSettleMs});
    EXPECT_FALSE(wait.Waiting());
    EXPECT_FALSE(TimerRuns()) << "the timer is gone once it ran";
}

TEST_F(SnapshotWaitTest, WithNoFadeSeenTheScreenIsStillGivenItsSettle) {
    // No fade (Wine draws none, and a user may turn it off): the place of the menu that has just
    // closed is not drawn again yet when its command arrives.
    Start();
    EXPECT_TRUE(runAt.empty()) << "the screen was read as soon as the command arrived";
    ASSERT_TRUE(wait.Waiting());
    TickAt(1000 + SnapshotWait::kSettleMs - 1);
    EXPECT_TRUE(runAt.empty());
    TickAt(1000 + SnapshotWait::kSettleMs);
    EXPECT_EQ(runAt, std::vector<ULONGLONG>{1000 + SnapshotWait::kSettleMs});
    EXPECT_FALSE(TimerRuns());
}

TEST_F(SnapshotWaitTest, AFadeThatNeverGoesIsWaitedForUpToTheLimitAndNotATickLonger) {
    menus.fadeLooks = 1000000;
    Start();
    TickAt(1000 + SnapshotWait::kFadeWaitMs / 2);
    TickAt(1000 + SnapshotWait::kFadeWaitMs - 1);
    EXPECT_TRUE(runAt.empty()) << "cut off before its limit";
    TickAt(1000 + SnapshotWait::kFadeWaitMs);
    EXPECT_EQ(runAt, std::vector<ULONGLONG>{1000 + SnapshotWait::kFadeWaitMs})
        << "held past its limit while the fade still showed";
    EXPECT_FALSE(TimerRuns());
    // A tick already queued when it ran changes nothing.
    TickAt(2000);
    EXPECT_EQ(runAt.size(), 1u);
}

TEST_F(SnapshotWaitTest, AMenuOpenHoldsItWhateverTheLimitAndItsFadeThenGetsTheWholeWait) {
    menus.open = true; // the capture was asked for inside a menu's loop, or a system menu is open
    Start();
    ASSERT_TRUE(wait.Waiting());
    menus.fadeLooks = 1000000;
    const int fadeLooksBefore = menus.fadeLooks;
    TickAt(1000 + 10 * SnapshotWait::kFadeWaitMs);
    EXPECT_TRUE(runAt.empty()) << "the limit opened a capture inside a menu";
    EXPECT_EQ(menus.fadeLooks, fadeLooksBefore) << "the fade is looked at while the menu is open";
    menus.open = false;
    const ULONGLONG closedAt = 1000 + 10 * SnapshotWait::kFadeWaitMs + 15;
    TickAt(closedAt);
    TickAt(closedAt + SnapshotWait::kFadeWaitMs - 16);
    EXPECT_TRUE(runAt.empty()) << "the closed menu's fade was not given its whole wait";
    TickAt(closedAt + SnapshotWait::kFadeWaitMs);
    EXPECT_EQ(runAt.size(), 1u);
}

TEST_F(SnapshotWaitTest, AWaitAskedForAgainReplacesTheFirstAndADroppedOneNeverRuns) {
    menus.fadeLooks = 1000000;
    int first = 0, second = 0;
    wait.Start(timerWindow, [&] { ++first; });
    wait.Start(timerWindow, [&] { ++second; });
    TickAt(1000 + SnapshotWait::kFadeWaitMs);
    EXPECT_EQ(first, 0) << "the replaced wait ran as well";
    EXPECT_EQ(second, 1);

    wait.Start(timerWindow, [&] { ++first; });
    ASSERT_TRUE(wait.Waiting());
    wait.Drop();
    EXPECT_FALSE(wait.Waiting());
    EXPECT_FALSE(TimerRuns()) << "a dropped wait keeps its timer";
    TickAt(5000);
    EXPECT_EQ(first, 0) << "a dropped wait ran";
}

TEST_F(SnapshotWaitTest, OnlyItsOwnTimerIsItsAndWithoutATimerAnOpenMenuMeansNoCapture) {
    EXPECT_FALSE(wait.OnTimer(SnapshotWait::kTimerId + 1));
    // A window that is gone can carry no timer.
    HWND gone = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);
    int runs = 0;
    menus.open = true;
    wait.Start(gone, [&] { ++runs; });
    EXPECT_EQ(runs, 0) << "a capture under the open menu";
    EXPECT_FALSE(wait.Waiting());
    menus.open = false;
    menus.fadeLooks = 1;
    wait.Start(gone, [&] { ++runs; });
    EXPECT_EQ(runs, 1) << "a fade alone is no reason to drop the capture";
}

} // namespace
} // namespace tarnwick::tray_test
