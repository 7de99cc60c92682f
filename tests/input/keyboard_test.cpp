// The desktop keys: every code through the real callbacks, only the table's keys act; Escape.
#include "input/input.h"
#include "tests/support/input_scene.h"

#include <GL/glut.h>
#include <gmock/gmock.h>

#include <climits>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

using fixture::setpiece;
using fixture::snapshot;
using fixture::State;
using inputscene::Effect;
using inputscene::expected;
using inputscene::setscene;

// The desktop's two tables; every other code does nothing. Escape (27) ends
// the program and has its own test.
const std::map<int, Effect> charkeys = {
    {'A', Effect::shiftup},   {'x', Effect::shiftup},    {'S', Effect::shiftdown},
    {'d', Effect::shiftdown}, {'l', Effect::rquadup},    {'r', Effect::rquaddown},
    {'s', Effect::r_quadup},  {'o', Effect::r_quaddown},
};
// Arrow codes come from GLUT's special-key callback, a separate code space from the character
// table, so the same integer can mean different things in the two maps.
const std::map<int, Effect> specialkeys = {
    {GLUT_KEY_LEFT, Effect::moveleft},
    {GLUT_KEY_UP, Effect::releaseblock},
    {GLUT_KEY_RIGHT, Effect::moveright},
    {GLUT_KEY_DOWN, Effect::movedown},
};

// Any code absent from the table maps to Effect::nothing, so every unlisted code is expected to
// leave the scene exactly as expected(nothing) does.
Effect lookup(const std::map<int, Effect>& table, int key)
{
    const auto row = table.find(key);
    return row == table.end() ? Effect::nothing : row->second;
}

TEST(Keyboard, ScenesTellTheOperationsApart)
{
    // Otherwise a key doing the wrong operation could pass for the right one.
    const auto& all = inputscene::alleffects;
    // Each unordered pair is compared once (b starts at a + 1), so n effects give n(n-1)/2 checks.
    for (size_t a = 0; a < std::size(all); a++)
        for (size_t b = a + 1; b < std::size(all); b++)
            EXPECT_FALSE(expected(all[a]) == expected(all[b]))
                << name(all[a]) << " and " << name(all[b]) << " leave the same state";
}

TEST(Keyboard, EveryCharacterCodeDoesWhatItsRowSays)
{
    // Covers every value an unsigned char can carry, including the table's keys and all the
    // unlisted ones.
    for (int key = 0; key < 256; key++) {
        // Escape ends the process, so it would kill this loop; the death test below covers it.
        if (key == 27)
            continue;
        const Effect effect = lookup(charkeys, key);
        SCOPED_TRACE(testing::Message() << "key " << key << " (" << name(effect) << ")");
        const State want = expected(effect);
        // The scene is rebuilt after want is taken and before each key, so every key starts from
        // the same state.
        setscene();
        keydown(static_cast<unsigned char>(key), 0, 0);
        EXPECT_EQ(snapshot(), want);
    }
}

TEST(Keyboard, EverySpecialCodeDoesWhatItsRowSays)
{
    // The two int extremes join the band from -1 to 0x200 that brackets the arrow codes.
    std::vector<int> codes = {INT_MIN, INT_MAX};
    for (int key = -1; key <= 0x200; key++)
        codes.push_back(key);
    for (int key : codes) {
        const Effect effect = lookup(specialkeys, key);
        SCOPED_TRACE(testing::Message() << "special key " << key << " (" << name(effect) << ")");
        const State want = expected(effect);
        setscene();
        specialkey(key, 0, 0);
        EXPECT_EQ(snapshot(), want);
    }
}

TEST(Keyboard, ViewTurnsAddUpWithoutWrapping)
{
    fixture::resetgame();
    // Each 'l' adds 0.5, so 720 presses reach 720 × 0.5 = 360; the check shows the value is not
    // folded back to 0.
    for (int n = 0; n < 720; n++)
        keydown('l', 0, 0);
    EXPECT_EQ(rquad, 360.0f);
    // One 'r' then one 'l' returns to 360, so the two keys step by the same amount in opposite
    // directions.
    keydown('r', 0, 0);
    keydown('l', 0, 0);
    EXPECT_EQ(rquad, 360.0f);

    fixture::resetgame();
    keydown('o', 0, 0);
    // 'o' lowers r_quad by 0.5, and two 's' presses bring it from -0.5 to 0.5, while rquad stays
    // at 0.
    EXPECT_EQ(r_quad, -0.5f);
    keydown('s', 0, 0);
    keydown('s', 0, 0);
    EXPECT_EQ(r_quad, 0.5f);
    EXPECT_EQ(rquad, 0.0f);
}

TEST(Keyboard, UpArrowReplacesThePieceAndLeavesBoardAndScore)
{
    setscene();
    setpiece(GRAY, GRAY, BLUE, 6, 12);
    fake::setrand({2, 2, 2, 1, 1, 0}); // all blue is redrawn; green, green, red stays
    specialkey(GLUT_KEY_UP, 0, 0);
    const State got = snapshot();
    setscene();
    setpiece(GREEN, GREEN, RED, 3, 0);
    // Comparing whole snapshots checks that only the piece changed: board and score match a scene
    // whose piece is the redrawn one.
    EXPECT_EQ(got, snapshot());
}

TEST(Keyboard, DownArrowOnARestingPieceLocksIt)
{
    struct Case {
        const char* what;
        int col, toprow;
    };
    const Case cases[] = {{"on the floor", 7, 14}, {"on a block", 2, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setscene();
        // Each case's piece already rests on the floor or on a block, so the down arrow cannot
        // move it and locks it instead.
        setpiece(RED, GREEN, BLUE, k.col, k.toprow);
        specialkey(GLUT_KEY_DOWN, 0, 0);
        EXPECT_EQ(tiles[k.toprow][k.col].color, RED);
        EXPECT_EQ(tiles[k.toprow + 1][k.col].color, GREEN);
        EXPECT_EQ(tiles[k.toprow + 2][k.col].color, BLUE);
        // The next piece (white, red, gray) enters at the top of column 3.
        EXPECT_EQ(fixture::piececolours(), "WRY");
        EXPECT_EQ(gblock[0].x, 3);
        EXPECT_EQ(gblock[0].y, 0);
        EXPECT_EQ(score, 40);
    }
}

TEST(Keyboard, SidewaysArrowsStopAtWallsAndBlocks)
{
    struct Case {
        const char* what;
        int key, col, toprow;
    };
    const Case cases[] = {
        {"left at the left wall", GLUT_KEY_LEFT, 0, 3},
        {"right at the right wall", GLUT_KEY_RIGHT, 7, 3},
        {"left into the white block", GLUT_KEY_LEFT, 3, 11},
        {"right into the blue block", GLUT_KEY_RIGHT, 4, 13},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setscene();
        setpiece(RED, GREEN, BLUE, k.col, k.toprow);
        const State before = snapshot();
        specialkey(k.key, 0, 0);
        // A refused sideways move must leave the whole snapshot untouched, not just the piece's
        // column.
        EXPECT_EQ(snapshot(), before);
    }
}

using KeyboardDeathTest = ::testing::Test;

TEST_F(KeyboardDeathTest, EscapeExitsWithStatusZeroAndPrintsNothing)
{
    // Standard output joins standard error in the child, so the matcher sees
    // anything either would print; what the parent had buffered goes first.
    auto escape = [](int toprow) {
        setscene();
        // The piece is placed at the top row in one run and at row 9 in the other, so the exit
        // does not depend on where the piece is.
        setpiece(RED, GREEN, BLUE, 3, toprow);
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        // The nonzero pointer position shows it plays no part in the exit.
        keydown(27, 17, 23);
    };
    EXPECT_EXIT(escape(0), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    EXPECT_EXIT(escape(9), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
}

} // namespace
