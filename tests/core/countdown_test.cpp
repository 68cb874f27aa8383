/*
 * Checks the countdown's arithmetic and its two texts. The time is handed in as milliseconds, so
 * the tests move the clock by passing a later number and never wait.
 */
#include "core/countdown.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

TEST(CountdownTest, ShowsTheSecondsLeftRoundedUpAndIsDueAtZero) {
    Countdown c;
    EXPECT_FALSE(c.Running());
    EXPECT_EQ(c.SecondsLeft(0), 0);
    c.Start(3, 10'000);
    struct Row {
        std::uint64_t at;
        int left;
        std::uint64_t nextChange;
        bool due;
    };
    // Started at 10'000 for 3 s, it ends at 13'000. At 12'500 the 500 ms left round up to 1, and
    // the digit changes in 500 ms. On a full second, such as 11'000, the next change is a whole
    // 1000 ms away; from the end on it is 0.
    const std::vector<Row> rows = {
        {10'000, 3, 1000, false}, {10'001, 3, 999, false}, {10'999, 3, 1, false}, {11'000, 2, 1000, false},
        {12'500, 1, 500, false},  {12'999, 1, 1, false},   {13'000, 0, 0, true},  {20'000, 0, 0, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(c.SecondsLeft(r.at), r.left) << r.at;
        EXPECT_EQ(c.MsUntilNextChange(r.at), r.nextChange) << r.at;
        EXPECT_EQ(c.Due(r.at), r.due) << r.at;
    }
}

TEST(CountdownTest, AskedForAgainItStartsAgainAndCancelledItIsNeverDue) {
    Countdown c;
    c.Start(10, 0);
    // The first countdown would end at 10'000, so its 1'800 ms left round up to 2. The second ends
    // at 8'200 + 3'000 = 11'200.
    EXPECT_EQ(c.SecondsLeft(8'200), 2);
    // The second ask restarts from its own length: one countdown, not two.
    c.Start(3, 8'200);
    EXPECT_EQ(c.SecondsLeft(8'200), 3);
    EXPECT_FALSE(c.Due(10'000)) << "the first one's end is gone";
    EXPECT_TRUE(c.Due(11'200));
    c.Cancel();
    EXPECT_FALSE(c.Running());
    EXPECT_FALSE(c.Due(50'000));
    EXPECT_EQ(c.MsUntilNextChange(50'000), 0u);
}

TEST(CountdownTest, TheTipAndTheDigits) {
    EXPECT_EQ(CountdownTip(3), L"Capturing in 3 s");
    EXPECT_EQ(CountdownTip(10), L"Capturing in 10 s");
    EXPECT_EQ(CountdownDigits(10), L"10");
    EXPECT_EQ(CountdownDigits(1), L"1");
}

} // namespace
} // namespace tarnwick
