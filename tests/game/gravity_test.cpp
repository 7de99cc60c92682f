// Tests of the gravity timer: one step per change of the clock's whole second, never on the first
// call.
#include "game/game.h"
#include "tests/game/board_fixture.h"
#include "tests/support/fake_libc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The timer keeps its last second in a function-local static that starts
// with the first call. Tests of that first call need a process of their own
// (ctest gives every test one); run together with others they are skipped.
#define REQUIRE_FIRST_CLOCK_READING()                                                              \
    if (fake::clockeverread())                                                                     \
    GTEST_SKIP() << "needs a fresh process: the timer has already been started"

// Brings the timer to a known second, whatever earlier tests in this process
// left in it, and puts a piece at the top of an empty board. Returns that
// second: the timer's last step, or its first reading.
time_t primetimer()
{
    const time_t base = fake::newsecond();
    fixture::resetgame();
    fixture::setpiece(RED, GREEN, BLUE, 3, 5);
    fake::settime(base);
    checkformovedown();
    fixture::resetgame();
    fixture::setpiece(RED, GREEN, BLUE, 3, 0);
    fake::settime(base);
    return base;
}

struct Frame {
    int second;     // the clock, in seconds after the primed second
    bool inputdrop; // a movedown from input just before the timer runs
    int row;        // the piece's top row after the frame
};

struct Scenario {
    const char* name;
    std::vector<Frame> frames;
};

const Scenario scenarios[] = {
    {"frames within the primed second never step", {{0, false, 0}, {0, false, 0}, {0, false, 0}}},
    {"each new second steps once, at its first frame",
     {{1, false, 1}, {1, false, 1}, {2, false, 2}, {2, false, 2}, {3, false, 3}}},
    {"a long gap gives one step; missed seconds are not made up",
     {{5, false, 1}, {5, false, 1}, {9, false, 2}, {9, false, 2}}},
    {"a clock set back steps only once it passes the last step again",
     {{10, false, 1}, {3, false, 1}, {9, false, 1}, {10, false, 1}, {11, false, 2}}},
    {"a drop from input neither delays nor brings forward the next step",
     {{0, true, 1}, {0, false, 1}, {1, false, 2}, {1, true, 3}, {2, true, 5}, {2, false, 5}}},
};

} // namespace

TEST(Gravity, FirstCallNeverSteps)
{
    REQUIRE_FIRST_CLOCK_READING();
    fixture::resetgame();
    fixture::setpiece(RED, GREEN, BLUE, 3, 0);
    fake::settime(5000);
    checkformovedown();
    EXPECT_EQ(gblock[0].y, 0);
    checkformovedown();
    EXPECT_EQ(gblock[0].y, 0);
    fake::settime(5001);
    checkformovedown();
    EXPECT_EQ(gblock[0].y, 1);
}

TEST(Gravity, FirstCallStartsFromAReadingTakenAfterTheClock)
{
    REQUIRE_FIRST_CLOCK_READING();
    fixture::resetgame();
    fixture::setpiece(RED, GREEN, BLUE, 3, 0);
    // The second turns between the call's two readings of the clock: the
    // timer starts from the later one, so neither this call nor the rest of
    // that second steps.
    fake::settimes({5000, 5001});
    checkformovedown();
    EXPECT_EQ(gblock[0].y, 0);
    checkformovedown();
    EXPECT_EQ(gblock[0].y, 0);
    fake::settime(5002);
    checkformovedown();
    EXPECT_EQ(gblock[0].y, 1);
}

TEST(Gravity, StepsFollowTheChangesOfTheClocksSecond)
{
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const time_t base = primetimer();
        for (size_t n = 0; n < s.frames.size(); n++) {
            const Frame& f = s.frames[n];
            SCOPED_TRACE(testing::Message() << "frame " << n + 1 << " at second +" << f.second);
            fake::settime(base + f.second);
            if (f.inputdrop)
                movedown();
            checkformovedown();
            EXPECT_EQ(gblock[0].y, f.row);
        }
    }
}

TEST(Gravity, TheTimerLocksARestingPiece)
{
    const time_t base = primetimer();
    fixture::setpiece(RED, GREEN, BLUE, 5, 14);
    fake::setrand({3, 4, 3});
    fake::settime(base + 1);
    checkformovedown();
    EXPECT_EQ(tiles[16][5].color, BLUE);
    EXPECT_EQ(fixture::piececolours(), "WYW");
    EXPECT_EQ(gblock[0].x, 3);
    EXPECT_EQ(gblock[0].y, 0);
}
