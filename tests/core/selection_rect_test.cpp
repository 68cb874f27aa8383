/*
 * Replays press, move and release events against a SelectionRect and checks the band, the
 * remembered points and the crop that result. P, M and R build the events, Play feeds them in
 * order, and ExpectBand compares the outcome field by field. The state lives in public fields, so
 * some tests reach it through events while others set the band directly. MakeCropRect and
 * IsLargeEnough both go by that band: the first yields rounded 16-bit fields, the second judges
 * the sizes before rounding. The rounding helper has its own table of ties, limits and NaN.
 */
#include "core/rounding.h"
#include "core/selection_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace tarnwick {

// Internal linkage: other test files may print a CropRect their own way.
static std::ostream& operator<<(std::ostream& os, const CropRect& r) {
    // GoogleTest finds this operator when an EXPECT_EQ on two crops fails, so the message shows
    // four numbers instead of raw bytes.
    return os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

namespace {

// One mouse event of the overlay, as it reaches the rubber band.
struct Event {
    enum Kind { Press, Move, Release } kind;
    // One button for a press or release, but a sum of the held buttons for a move: 3 is left and
    // right together, 5 is left and middle, 0 is none.
    std::int16_t button;
    // The defaults let R leave the position out; Play does not pass one on for a release.
    float x = 0.0f;
    float y = 0.0f;
};

Event P(std::int16_t b, float x, float y) {
    return {Event::Press, b, x, y};
}
Event M(std::int16_t b, float x, float y) {
    return {Event::Move, b, x, y};
}
Event R(std::int16_t b) {
    return {Event::Release, b};
}

// Does not reset the band first: a caller that wants the overlay's starting state calls Reset
// before this, otherwise the initial 13 x 13 size is still there.
void Play(SelectionRect& s, const std::vector<Event>& events) {
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::Press:
            (void)s.Press(e.button, e.x, e.y); // return values have their own test
            break;
        case Event::Move:
            s.Move(e.button, e.x, e.y);
            break;
        // A release brings no position, so the band ends where the last effective move put it.
        case Event::Release:
            (void)s.Release(e.button);
            break;
        }
    }
}

struct Band {
    float left, top, width, height;
    bool visible;
};

// Compares floats exactly, which works because the coordinates in the tables and their differences
// are exactly representable, such as 11.75 - 10 = 1.75. Keep new rows to such values. The checks
// are non-fatal, so one failure still reports the remaining fields.
void ExpectBand(const SelectionRect& s, const Band& b) {
    EXPECT_EQ(s.bandLeft, b.left);
    EXPECT_EQ(s.bandTop, b.top);
    EXPECT_EQ(s.bandWidth, b.width);
    EXPECT_EQ(s.bandHeight, b.height);
    EXPECT_EQ(s.bandVisible, b.visible);
}

TEST(SelectionRectTest, NewBandIsHiddenAtTheLayoutPosition) {
    // Reset is deliberately not called here: it would turn the 13 x 13 size into 0 x 0.
    const SelectionRect s;
    EXPECT_EQ(s.startX, 0.0f);
    EXPECT_EQ(s.startY, 0.0f);
    EXPECT_EQ(s.currentX, 0.0f);
    EXPECT_EQ(s.currentY, 0.0f);
    EXPECT_FALSE(s.dragging);
    ExpectBand(s, {24, 15, 13, 13, false});
}

TEST(SelectionRectTest, ResetHidesAndEmptiesTheBandButKeepsItsCornerAndPoints) {
    SelectionRect s;
    Play(s, {P(1, 100, 100), M(1, 150, 130)});
    // Without a drag in progress the check that Reset ends it would prove nothing, so the test
    // stops here if the press was not taken.
    ASSERT_TRUE(s.dragging);
    s.Reset();
    // The corner stays at 100, 100 and does not go back to 24, 15. Tests that expect the layout
    // corner therefore build a new object for each row.
    ExpectBand(s, {100, 100, 0, 0, false});
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(s.startX, 100.0f);
    EXPECT_EQ(s.startY, 100.0f);
    EXPECT_EQ(s.currentX, 150.0f);
    EXPECT_EQ(s.currentY, 130.0f);
}

// A press, then one move to each side of it: the corner is the smaller coordinate of the two points
// on each axis, except on an axis where they coincide, where the corner stays at the layout position.
TEST(SelectionRectTest, BandPlacementAroundThePressPoint) {
    struct Row {
        const char* name;
        float startX, startY, toX, toY;
        Band band;
    };
    // Left and up: from (100, 100) to (40, 70) the corner is the smaller of each pair, 40 and 70,
    // and the size is the distance, 60 x 30. When the points share a coordinate on either axis,
    // neither corner value moves: (100, 100) to (100, 150) gives 0 x 50 with the corner still at
    // 24, 15. The band is visible even at 0 x 0, because a move was made.
    const Row rows[] = {
        {"right and down", 100, 100, 150, 130, {100, 100, 50, 30, true}},
        {"right and up", 100, 100, 150, 70, {100, 70, 50, 30, true}},
        {"left and up", 100, 100, 40, 70, {40, 70, 60, 30, true}},
        {"left and down", 100, 100, 40, 130, {40, 100, 60, 30, true}},
        {"fractional, left and down", 10.5f, 20.25f, 3.75f, 40.5f, {3.75f, 20.25f, 6.75f, 20.25f, true}},
        {"negative origin, left and up", 10, 10, -30, -20.5f, {-30, -20.5f, 40, 30.5f, true}},
        {"same x, down", 100, 100, 100, 150, {24, 15, 0, 50, true}},
        {"same x, up", 100, 100, 100, 50, {24, 15, 0, 50, true}},
        {"same y, right", 100, 100, 150, 100, {24, 15, 50, 0, true}},
        {"same y, left", 100, 100, 60, 100, {24, 15, 40, 0, true}},
        {"same point", 100, 100, 100, 100, {24, 15, 0, 0, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SelectionRect s;
        // Empties the initial 13 x 13 size, as at the start of a capture; the corner of a new
        // object stays 24, 15.
        s.Reset();
        Play(s, {P(1, row.startX, row.startY), M(1, row.toX, row.toY)});
        ExpectBand(s, row.band);
        EXPECT_EQ(s.currentX, row.toX);
        EXPECT_EQ(s.currentY, row.toY);
    }
}

// Whole captures, from the overlay's Reset to the end of the events, with what the overlay reads
// afterwards.
TEST(SelectionRectTest, EventSequences) {
    struct Row {
        const char* name;
        std::vector<Event> events;
        Band band;
        bool dragging;
        // The start comes from the last accepted press, the current point from moves alone. A
        // press followed directly by a release thus leaves curX and curY at 0.
        float startX, startY, curX, curY;
        // Expected from the band, not from the two points: after a move straight down it is (24,
        // 15, 0 x 50), although the press was at (100, 100).
        CropRect crop;
        bool largeEnough;
    };
    // A move with only the right button held is ignored while dragging, so even the current point
    // stays at (150, 130); with 3 or 0 held the band follows. After the release a move still
    // updates the current point, to (300, 300), but no longer the band. In the halves row, 10.5
    // becomes 10, 21.5 becomes 22, 2.5 becomes 2 and 3.5 becomes 4. A width of 1.75 shows the
    // split between the two results: the crop says 2, yet the band counts as too small.
    const std::vector<Row> rows = {
        {"drag right and down, release",
         {P(1, 100, 100), M(1, 150, 130), R(1)},
         {100, 100, 50, 30, true},
         false,
         100,
         100,
         150,
         130,
         {100, 100, 50, 30},
         true},
        {"first move on the press's column keeps the layout corner",
         {P(1, 100, 100), M(1, 100, 150), R(1)},
         {24, 15, 0, 50, true},
         false,
         100,
         100,
         100,
         150,
         {24, 15, 0, 50},
         false},
        {"move back onto the press's row keeps the last corner",
         {P(1, 100, 100), M(1, 150, 150), M(1, 150, 100), R(1)},
         {100, 100, 50, 0, true},
         false,
         100,
         100,
         150,
         100,
         {100, 100, 50, 0},
         false},
        {"press and release without a move",
         {P(1, 100, 100), R(1)},
         {24, 15, 0, 0, false},
         false,
         100,
         100,
         0,
         0,
         {24, 15, 0, 0},
         false},
        {"release with no press before it",
         {R(1)},
         {24, 15, 0, 0, false},
         false,
         0,
         0,
         0,
         0,
         {24, 15, 0, 0},
         false},
        {"moves before any press only track the pointer",
         {M(0, 50, 60), M(1, 70, 80)},
         {24, 15, 0, 0, false},
         false,
         0,
         0,
         70,
         80,
         {24, 15, 0, 0},
         false},
        {"right-only move while dragging changes nothing",
         {P(1, 100, 100), M(1, 150, 130), M(2, 300, 310)},
         {100, 100, 50, 30, true},
         true,
         100,
         100,
         150,
         130,
         {100, 100, 50, 30},
         true},
        {"move with left and right held steers the band",
         {P(1, 100, 100), M(3, 40, 70)},
         {40, 70, 60, 30, true},
         true,
         100,
         100,
         40,
         70,
         {40, 70, 60, 30},
         true},
        {"move with no button held steers the band",
         {P(1, 100, 100), M(0, 150, 70)},
         {100, 70, 50, 30, true},
         true,
         100,
         100,
         150,
         70,
         {100, 70, 50, 30},
         true},
        {"right press while dragging keeps the old start",
         {P(1, 100, 100), P(2, 10, 10), M(1, 150, 130)},
         {100, 100, 50, 30, true},
         true,
         100,
         100,
         150,
         130,
         {100, 100, 50, 30},
         true},
        {"right release while dragging keeps the drag",
         {P(1, 100, 100), R(2), M(1, 150, 130)},
         {100, 100, 50, 30, true},
         true,
         100,
         100,
         150,
         130,
         {100, 100, 50, 30},
         true},
        {"middle press drags like the left",
         {P(4, 100, 100), M(4, 150, 130), R(4)},
         {100, 100, 50, 30, true},
         false,
         100,
         100,
         150,
         130,
         {100, 100, 50, 30},
         true},
        {"second non-right press restarts from its own point",
         {P(1, 100, 100), M(1, 150, 130), P(4, 200, 200), M(5, 210, 260)},
         {200, 200, 10, 60, true},
         true,
         200,
         200,
         210,
         260,
         {200, 200, 10, 60},
         true},
        {"moves after the release leave the band where it was",
         {P(1, 100, 100), M(1, 150, 130), R(1), M(0, 300, 300)},
         {100, 100, 50, 30, true},
         false,
         100,
         100,
         300,
         300,
         {100, 100, 50, 30},
         true},
        {"a 2 x 2 band is large enough",
         {P(1, 10, 10), M(1, 12, 12), R(1)},
         {10, 10, 2, 2, true},
         false,
         10,
         10,
         12,
         12,
         {10, 10, 2, 2},
         true},
        {"a band 1 wide is too small",
         {P(1, 10, 10), M(1, 11, 30), R(1)},
         {10, 10, 1, 20, true},
         false,
         10,
         10,
         11,
         30,
         {10, 10, 1, 20},
         false},
        {"a band 1 high is too small",
         {P(1, 10, 10), M(1, 30, 11), R(1)},
         {10, 10, 20, 1, true},
         false,
         10,
         10,
         30,
         11,
         {10, 10, 20, 1},
         false},
        {"halves round to even in the crop",
         {P(1, 10.5f, 21.5f), M(1, 13, 25), R(1)},
         {10.5f, 21.5f, 2.5f, 3.5f, true},
         false,
         10.5f,
         21.5f,
         13,
         25,
         {10, 22, 2, 4},
         true},
        {"a band that rounds up to 2 is still too small",
         {P(1, 10, 10), M(1, 11.75f, 20), R(1)},
         {10, 10, 1.75f, 10, true},
         false,
         10,
         10,
         11.75f,
         20,
         {10, 10, 2, 10},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SelectionRect s;
        // Needed for the rows without an effective move: they expect a 0 x 0 band, and a new
        // object would still hold 13 x 13.
        s.Reset();
        Play(s, row.events);
        ExpectBand(s, row.band);
        EXPECT_EQ(s.dragging, row.dragging);
        EXPECT_EQ(s.startX, row.startX);
        EXPECT_EQ(s.startY, row.startY);
        EXPECT_EQ(s.currentX, row.curX);
        EXPECT_EQ(s.currentY, row.curY);
        EXPECT_EQ(s.MakeCropRect(), row.crop);
        EXPECT_EQ(s.IsLargeEnough(), row.largeEnough);
    }
}

TEST(SelectionRectTest, OnlyTheRightButtonIsRefused) {
    struct Row {
        std::int16_t button;
        bool accepted;
    };
    const Row rows[] = {{kButtonLeft, true}, {kButtonRight, false}, {kButtonMiddle, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "button " << row.button);
        SelectionRect s;
        EXPECT_EQ(s.Press(row.button, 5, 6), row.accepted);
        EXPECT_EQ(s.dragging, row.accepted);
        // A refused press must leave no trace: the start keeps its initial 0, 0 instead of taking
        // 5, 6.
        EXPECT_EQ(s.startX, row.accepted ? 5.0f : 0.0f);
        EXPECT_EQ(s.startY, row.accepted ? 6.0f : 0.0f);
        EXPECT_EQ(s.Release(row.button), row.accepted);
        // False for all three buttons, for different reasons: an accepted drag has just been
        // released, a refused one was not begun.
        EXPECT_EQ(s.dragging, false);
    }
    // In the loop the right release came with no drag under way. This second object shows that it
    // also leaves a running left drag alone.
    SelectionRect dragging;
    ASSERT_TRUE(dragging.Press(kButtonLeft, 1, 1));
    EXPECT_FALSE(dragging.Release(kButtonRight));
    EXPECT_TRUE(dragging.dragging);
}

TEST(SelectionRectTest, IsLargeEnoughJudgesTheUnroundedSizes) {
    struct Row {
        float width, height;
        bool largeEnough;
    };
    // Both sizes must reach 2 before rounding: 1.9999 and 1.5 would round to 2 and are still
    // refused. NaN compares false with everything, so the test has to be phrased as "at least 2";
    // a negated "less than 2" would accept it.
    const Row rows[] = {
        {2, 2, true},
        {1, 2, false},
        {2, 1, false},
        {0, 0, false},
        {1.9999f, 50, false},
        {50, 1.9999f, false},
        {1.5f, 1.5f, false},
        {2.0001f, 2.0001f, true},
        {32767, 32767, true},
        {std::nanf(""), 50, false},
        {50, std::nanf(""), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        SelectionRect s;
        // Set directly, without a drag, so that sizes such as NaN can be tried and nothing but the
        // two sizes decides.
        s.bandWidth = row.width;
        s.bandHeight = row.height;
        EXPECT_EQ(s.IsLargeEnough(), row.largeEnough);
    }
}

TEST(RoundHalfEven16Test, NearestWithTiesToEvenWithinTheSixteenBitRange) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Row {
        float in;
        std::int16_t out;
    };
    // Ties go to the even neighbour on both sides of zero: 2.5 gives 2, 3.5 gives 4, -1.5 gives
    // -2. Past the ends the result is clamped, not wrapped: 32767.5 would round to 32768 and
    // becomes 32767. The infinities land on the limits and NaN gives 0.
    const Row rows[] =
        {
            {0.0f, 0},           {-0.0f, 0},          {0.5f, 0},           {1.5f, 2},
            {2.5f, 2},           {3.5f, 4},           {-0.5f, 0},          {-1.5f, -2},
            {-2.5f, -2},         {2.49f, 2},          {2.51f, 3},          {-2.51f, -3},
            {0.49999997f, 0}, // the float just below one half: adding 0.5 in float rounds it up to 1
            {1.0f, 1},           {-1.0f, -1},         {16383.5f, 16384},   {16384.5f, 16384},
            {32766.5f, 32766},   {32767.0f, 32767},   {32767.5f, 32767},   {40000.0f, 32767},
            {1e30f, 32767},      {kInf, 32767},       {-32767.5f, -32768}, {-32768.0f, -32768},
            {-32768.5f, -32768}, {-40000.0f, -32768}, {-kInf, -32768},     {std::nanf(""), 0},
        };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "value " << row.in);
        EXPECT_EQ(RoundHalfEven<std::int16_t>(row.in), row.out);
    }
}

TEST(SelectionRectTest, CropOfAnOversizedBandClampsEachField) {
    SelectionRect s;
    // Each field is limited on its own, with no adjustment of the others: -40000 becomes -32768,
    // 1e9 and 70000 become 32767, and the NaN height becomes 0.
    s.bandLeft = -40000;
    s.bandTop = 1e9f;
    s.bandWidth = 70000;
    s.bandHeight = std::nanf("");
    // The extra parentheses are required: the preprocessor would otherwise split the braced list
    // at its commas into more macro arguments.
    EXPECT_EQ(s.MakeCropRect(), (CropRect{-32768, 32767, 32767, 0}));
}

} // namespace
} // namespace tarnwick
