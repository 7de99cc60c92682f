// Tests of the board and piece model: start state, colours, spawning, copying and emptying.
#include "game/game.h"
#include "tests/game/board_fixture.h"
#include "tests/support/fake_libc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The state as static initialisation left it, taken before the first test
// runs, so the check holds however many tests share this process.
struct StartState {
    // This is a full copy of the board and piece rather than references, because the tests that
    // follow overwrite the globals.
    block tiles[17][8];
    gameblock piece[3];
    int score, wnd, i, z, p;
    float rquad, r_quad;
};
StartState start;

// Google Test runs a registered environment's SetUp once, before the first test of the run, which
// lets it see the values as static initialisation left them.
class TakeStartState : public ::testing::Environment {
    void SetUp() override
    {
        for (int row = 0; row < 17; row++)
            for (int col = 0; col < 8; col++)
                start.tiles[row][col] = tiles[row][col];
        for (int k = 0; k < 3; k++)
            start.piece[k] = gblock[k];
        start.score = score;
        start.wnd = wnd;
        start.i = i;
        start.z = z;
        start.p = p;
        start.rquad = rquad;
        start.r_quad = r_quad;
    }
};
// Registering during static initialisation puts the environment in place before the tests run;
// Google Test takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const takestart =
    ::testing::AddGlobalTestEnvironment(new TakeStartState);

// Each test starts from resetgame(), so no test depends on what an earlier one left in the
// globals.
class Board : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fixture::resetgame();
    }
};

} // namespace

// This checks the copy taken by TakeStartState, not the live globals, which other tests change.
TEST(StaticInit, EmptyBoardAllZeroPieceAndZeroCounters)
{
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << col);
            const block& c = start.tiles[row][col];
            EXPECT_EQ(c.color, BLACK);
            EXPECT_EQ(c.r, 0.0f);
            EXPECT_EQ(c.g, 0.0f);
            EXPECT_EQ(c.b, 0.0f);
        }
    for (const gameblock& g : start.piece) {
        EXPECT_EQ(g.color, BLACK);
        EXPECT_EQ(g.r, 0.0f);
        EXPECT_EQ(g.g, 0.0f);
        EXPECT_EQ(g.b, 0.0f);
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
    }
    EXPECT_EQ(start.score, 0);
    EXPECT_EQ(start.rquad, 0.0f);
    EXPECT_EQ(start.r_quad, 0.0f);
    EXPECT_EQ(start.wnd, 0);
    EXPECT_EQ(start.i, 0);
    EXPECT_EQ(start.z, 0);
    EXPECT_EQ(start.p, 0);
}

TEST_F(Board, RandcolorMapsTheDrawToItsOwnColourOrder)
{
    struct Case {
        int drawn;
        COLOR color;
        float r, g, b;
    };
    // The draw order is not the enumeration's; values above 4 wrap by % 5.
    const Case cases[] = {
        {0, RED, 1, 0, 0},        {1, GREEN, 0, 1, 0},       {2, BLUE, 0, 0, 1},
        {3, WHITE, 1, 1, 1},      {4, GRAY, .5f, .5f, .5f},  {5, RED, 1, 0, 0},
        {9, GRAY, .5f, .5f, .5f}, {RAND_MAX, BLUE, 0, 0, 1}, // 2147483647 % 5 == 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rand() gave " << c.drawn);
        // Resetting per case restarts both the call count and the script.
        fake::reset();
        // There is a single scripted draw, so randcalls() then shows that randcolor takes exactly
        // one draw, and the x and y set below show that it leaves the position alone.
        fake::setrand({c.drawn});
        gameblock g;
        g.x = 6;
        g.y = 11;
        g.randcolor();
        EXPECT_EQ(g.color, c.color);
        EXPECT_EQ(g.r, c.r);
        EXPECT_EQ(g.g, c.g);
        EXPECT_EQ(g.b, c.b);
        EXPECT_EQ(fake::randcalls(), 1);
        EXPECT_EQ(g.x, 6);
        EXPECT_EQ(g.y, 11);
    }
}

TEST_F(Board, ReleaseblockRedrawsOnlyThreeEqualColours)
{
    struct Case {
        const char* name;
        std::vector<int> draws;
        const char* colours; // top first
        int randcalls;
    };
    // Draws come three at a time, top first, and only a triple of equal colours is drawn again, as
    // a whole. In the fifth case 0, 0, 0 gives three reds, so three more draws 0, 0, 2 give "RRB"
    // after six calls. In the sixth, 0, 5 and 10 are all red after % 5, and 11, 12 and 13 then
    // give green, blue and white.
    const Case cases[] = {
        {"three different", {0, 1, 2}, "RGB", 3},
        {"top two equal", {0, 0, 2}, "RRB", 3},
        {"outer two equal", {4, 3, 4}, "YWY", 3},
        {"lower two equal", {3, 1, 1}, "WGG", 3},
        {"three equal, then two equal", {0, 0, 0, 0, 0, 2}, "RRB", 6},
        // Equal colours from different draws are still three equal colours.
        {"same colour from different draws", {0, 5, 10, 11, 12, 13}, "GBW", 6},
        {"three equal three times", {1, 1, 1, 3, 3, 3, 4, 4, 4, 2, 1, 2}, "BGB", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting inside the loop, since the fixture's SetUp runs only once for all the cases.
        fixture::resetgame();
        fake::setrand(c.draws);
        releaseblock();
        EXPECT_EQ(fixture::piececolours(), c.colours);
        EXPECT_EQ(fake::randcalls(), c.randcalls);
    }
}

TEST_F(Board, ReleaseblockAlwaysEntersAtColumnThreeWhateverWasThere)
{
    using fixture::bottom;
    using fixture::from;
    using fixture::join;
    struct Case {
        const char* name;
        fixture::Board before;
    };
    // The entry cells are occupied in every case: the new piece is placed
    // over them all the same, and the board keeps what it held.
    const Case cases[] = {
        {"old piece at the bottom right", join(from<0>({
                                                   "...R....",
                                                   "...G....",
                                                   "...B....",
                                                   "...W....",
                                               }),
                                               bottom({
                                                   ".......y",
                                                   ".......y",
                                                   ".......r",
                                               }))},
        {"old piece at the top left", join(from<0>({
                                               "y..W....",
                                               "b..W....",
                                               "b..Y....",
                                               "...G....",
                                           }),
                                           bottom({"...B...."}))},
        {"old piece just below the entry",
         {
             "...G....",
             "...R....",
             "...G....",
             "...w....",
             "...w....",
             "...b....",
             "...B....",
             "...R....",
             "...B....",
             "...G....",
             "...W....",
             "...B....",
             "...G....",
             "...R....",
             "...Y....",
             "...R....",
             "...G....",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::resetgame();
        // The tiles as set, without the piece, are kept to show afterwards that releaseblock wrote
        // nothing into them.
        fixture::setboard(c.before);
        const std::string board = fixture::drawntiles();
        // Draws 2, 4 and 0 are blue, gray and red, which the notation writes "BYR"; they are not
        // all equal, so there is no redraw.
        fake::setrand({2, 4, 0});
        releaseblock();
        EXPECT_EQ(fixture::piececolours(), "BYR");
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(gblock[k].x, 3);
            // The top block is in row 0 and the other two directly below it, all in column 3.
            EXPECT_EQ(gblock[k].y, k);
        }
        EXPECT_EQ(fixture::drawntiles(), board);
    }
}

TEST_F(Board, ReleaseblockNeverLeavesABlackBlock)
{
    // Every draw value in turn, each as top, middle and bottom colour.
    fake::setrand({0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4});
    // Across the five pieces, each of the values 0 to 4 comes once as the top draw, once as the
    // middle and once as the bottom. No piece's three draws are equal, so no draw is repeated.
    for (int piece = 0; piece < 5; piece++) {
        releaseblock();
        for (const gameblock& g : gblock)
            EXPECT_NE(g.color, BLACK);
    }
}

TEST_F(Board, CopyblockCopiesTheColourAndNothingElse)
{
    gameblock from;
    // Assigning through the block base sets only the colour and its r, g, b, leaving x and y to be
    // set below.
    static_cast<block&>(from) = fixture::cell(GREEN);
    from.x = 5;
    from.y = 9;

    gameblock into;
    static_cast<block&>(into) = fixture::cell(RED);
    into.x = 2;
    into.y = 14;
    // The colour and drawing colour must come across, while the target keeps its x and y and the
    // source is not changed.
    into.copyblock(&from);
    EXPECT_EQ(into.color, GREEN);
    EXPECT_EQ(into.r, 0.0f);
    EXPECT_EQ(into.g, 1.0f);
    EXPECT_EQ(into.b, 0.0f);
    EXPECT_EQ(into.x, 2);
    EXPECT_EQ(into.y, 14);
    EXPECT_EQ(from.x, 5);
    EXPECT_EQ(from.y, 9);

    // Into a board cell: the cell beside it must not receive the x and y.
    tiles[4][2] = fixture::cell(WHITE);
    tiles[4][3] = fixture::cell(BLUE);
    tiles[4][2].copyblock(&from);
    EXPECT_EQ(fixture::drawntiles(), fixture::text(fixture::from<4>({"..GB...."})));
}

TEST_F(Board, ClearboardEmptiesEveryCellAndTouchesNothingElse)
{
    fixture::setboard({
        "RGBWYRGB",
        "GBWYRGBW",
        "BWYRGBWY",
        "WYRGBWYR",
        "YRGBWYRG",
        "RGBWYRGB",
        "GBWYRGBW",
        "BWYRGBWY",
        "WYRGBWYR",
        "YRGBWYRG",
        "RGBWYRGB",
        "GBWYRGBW",
        "BWYRGBWY",
        "WYRGBWYR",
        "YRGBWYRG",
        "RGBWYRGB",
        "GBWYRGBW",
    });
    // Gray, white, gray from the top, which the notation writes "YWY", in column 6 from row 9.
    fixture::setpiece(GRAY, WHITE, GRAY, 6, 9);
    score = 42;
    rquad = 12.5f;
    r_quad = -7.0f;
    // i and z are set to values clearboard must overwrite; after it they are expected to hold 17
    // and 8, the board's row and column counts.
    i = 3;
    z = 5;

    // clearboard must empty the tiles while leaving the piece, the score and both view angles
    // exactly as they were.
    clearboard();

    EXPECT_EQ(fixture::drawntiles(), fixture::text(fixture::empty));
    EXPECT_EQ(fixture::piececolours(), "YWY");
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(gblock[k].x, 6);
        EXPECT_EQ(gblock[k].y, 9 + k);
    }
    EXPECT_EQ(score, 42);
    EXPECT_EQ(rquad, 12.5f);
    EXPECT_EQ(r_quad, -7.0f);
    EXPECT_EQ(i, 17);
    EXPECT_EQ(z, 8);
}

// The short boards the rules' tests are written in: a row off by one would
// make every case test another board than the one it shows.
TEST(BoardText, ShortBoardsPutTheirRowsWhereTheySayAndRefuseTooMany)
{
    const char* const r = "R.......";
    const char* const g = "G.......";
    struct Case {
        const char* name;
        fixture::Board board;
        std::vector<std::pair<int, const char*>> filled; // every other row must be empty
        bool refused;
    };
    // from<first> places its rows from that row down, and bottom ends them at row 16. Anything
    // that would pass row 16, or would write one row from two parts (even when one of them is an
    // empty row), must be refused.
    const Case cases[] = {
        {"the empty board", fixture::empty, {}, false},
        {"bottom of nothing", fixture::bottom({}), {}, false},
        {"from the top row", fixture::from<0>({r}), {{0, r}}, false},
        {"from row 3", fixture::from<3>({r, g}), {{3, r}, {4, g}}, false},
        {"from row 15 to the bottom", fixture::from<15>({r, g}), {{15, r}, {16, g}}, false},
        {"the bottom rows", fixture::bottom({r, g}), {{15, r}, {16, g}}, false},
        {"from row 16, one row past the bottom", fixture::from<16>({r, g}), {}, true},
        {"rows at both ends",
         fixture::join(fixture::from<0>({r}), fixture::bottom({g})),
         {{0, r}, {16, g}},
         false},
        {"two parts writing one row",
         fixture::join(fixture::from<3>({r, "........"}), fixture::from<4>({g})),
         {},
         true},
        {"a refused part",
         fixture::join(fixture::from<0>({r}), fixture::from<16>({r, g})),
         {},
         true},
        {"eighteen bottom rows",
         fixture::bottom({r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r}),
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused boards are checked through boardtext::setboard directly, since fixture::setboard
        // would turn the non-empty message into a test failure.
        if (c.refused) {
            EXPECT_NE(boardtext::setboard(c.board), "");
            continue;
        }
        // Seventeen empty rows, with the listed rows written over them, is the board each accepted
        // case must equal.
        std::vector<std::string> want(17, "........");
        for (const auto& [row, text] : c.filled)
            want[static_cast<size_t>(row)] = text;
        for (int row = 0; row < 17; row++) {
            // A null row ends this case's checks before the string comparison below reads it.
            ASSERT_NE(c.board[static_cast<size_t>(row)], nullptr) << "row " << row;
            EXPECT_EQ(c.board[static_cast<size_t>(row)], want[static_cast<size_t>(row)])
                << "row " << row;
        }
    }
}
