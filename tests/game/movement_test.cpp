// Tests of the falling piece: sideways moves, colour cycles, the fall, the lock and the game over.
#include "game/game.h"
#include "tests/game/board_fixture.h"
#include "tests/support/fake_libc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using fixture::Board;
using fixture::bottom;
using fixture::empty;
using fixture::from;
using fixture::join;
using fixture::text;

// The direction of one sideways move in a table case, so one loop can drive both moveleft and
// moveright.
enum Direction { Left, Right };

// One sideways case. In the board, lowercase letters are the falling piece, uppercase letters are
// fixed cells, and '.' is empty. from<N> lays the rows from row N down, and bottom lays them so
// that the last one is row 16.
struct Sideways {
    const char* name;
    Direction dir;
    // When the move is refused this equals the starting column, as in the "refused" cases, which
    // stay at 3.
    int column; // the piece's column afterwards
    Board board;
};

// The cases cover free moves, the walls at columns 0 and 7, and a fixed cell beside any one of the
// three blocks refusing the whole move. In "left past cells above, below and two columns over",
// the G cells in column 2 sit in rows 4 and 8, outside the piece's rows 5 to 7. Column 2 is
// therefore free and the piece ends there.
const Sideways sideways[] = {
    {"left into a free column", Left, 2,
     from<5>({
         "...r....",
         "...g....",
         "...b....",
     })},
    {"right into a free column", Right, 4,
     from<5>({
         "...r....",
         "...g....",
         "...b....",
     })},
    {"left from column 1 into column 0", Left, 0,
     from<5>({
         ".r......",
         ".g......",
         ".b......",
     })},
    {"right from column 6 into column 7", Right, 7,
     from<5>({
         "......r.",
         "......g.",
         "......b.",
     })},
    {"left at the wall", Left, 0,
     from<4>({
         ".......W",
         "r......W",
         "g......W",
         "b.......",
     })},
    {"right at the wall", Right, 7,
     from<5>({
         ".......r",
         "W......g",
         "W......b",
         "W.......",
     })},
    {"left at the wall in the bottom rows", Left, 0,
     bottom({
         "y.......",
         "w.......",
         "y.......",
     })},
    {"right at the wall in the top rows", Right, 7,
     from<0>({
         ".......y",
         ".......w",
         ".......y",
     })},
    {"left refused by the cell beside the top block", Left, 3,
     from<5>({
         "..Yr....",
         "...g....",
         "...b....",
     })},
    {"left refused by the cell beside the middle block", Left, 3,
     from<5>({
         "...r....",
         "..Yg....",
         "...b....",
     })},
    {"left refused by the cell beside the bottom block", Left, 3,
     from<5>({
         "...r....",
         "...g....",
         "..Yb....",
     })},
    {"right refused by the cell beside the top block", Right, 3,
     from<5>({
         "...rY...",
         "...g....",
         "...b....",
     })},
    {"right refused by the cell beside the middle block", Right, 3,
     from<5>({
         "...r....",
         "...gY...",
         "...b....",
     })},
    {"right refused by the cell beside the bottom block", Right, 3,
     from<5>({
         "...r....",
         "...g....",
         "...bY...",
     })},
    {"left past cells above, below and two columns over", Left, 2,
     from<4>({
         "..G.....",
         ".G.r....",
         ".G.gB...",
         ".G.b....",
         "..G.....",
     })},
    {"right past cells above, below and two columns over", Right, 4,
     from<4>({
         "....G...",
         "...r.G..",
         "..Bg.G..",
         "...b.G..",
         "....G...",
     })},
    {"left while resting on a block", Left, 2,
     from<11>({
         "..W.....",
         "...r....",
         "...g....",
         "...b....",
         "...B....",
     })},
};

// One movedown each. After a lock the next piece draws red, green, blue.
struct Fall {
    // Each case's name goes into SCOPED_TRACE so a failure names the board that broke.
    const char* name;
    Board before;
    Board after;
};

// In "only the cell under the bottom block counts", the piece is in column 5, rows 5 to 7, and
// cell (8,5) is empty. It falls to rows 6 to 8 even though R and B cells touch it on both sides.
// In the last case the R in row 4 stops a piece whose bottom block is in row 3. The new piece then
// enters at column 3, rows 0 to 2, with no game over.
const Fall falls[] = {
    {
        "falls one row into a free cell",
        from<5>({
            "...w....",
            "...y....",
            "...g....",
        }),
        from<6>({
            "...w....",
            "...y....",
            "...g....",
        }),
    },
    {
        "only the cell under the bottom block counts",
        from<5>({
            "....Rw..",
            ".....yR.",
            "....Rg..",
            "....B.B.",
            ".....G..",
        }),
        from<5>({
            "....R...",
            ".....wR.",
            "....Ry..",
            "....BgB.",
            ".....G..",
        }),
    },
    {
        "falls into the bottom row without locking",
        from<13>({
            "......b.",
            "......b.",
            "......r.",
        }),
        bottom({
            "......b.",
            "......b.",
            "......r.",
        }),
    },
    {
        "in the bottom row: locks into rows 14 to 16, next piece enters",
        bottom({
            "......b.",
            "......b.",
            "Y.....r.",
        }),
        join(from<0>({
                 "...r....",
                 "...g....",
                 "...b....",
             }),
             bottom({
                 "......B.",
                 "......B.",
                 "Y.....R.",
             })),
    },
    {
        "resting on a block: locks where it stands, next piece enters",
        from<7>({
            ".....w..",
            ".....g..",
            ".....w..",
            ".....Y..",
        }),
        join(from<0>({
                 "...r....",
                 "...g....",
                 "...b....",
             }),
             from<7>({
                 ".....W..",
                 ".....G..",
                 ".....W..",
                 ".....Y..",
             })),
    },
    {
        "locking completes a line but clears nothing",
        bottom({
            "..y.....",
            "..g.....",
            "BBbB....",
            "RRGR....",
        }),
        join(from<0>({
                 "...r....",
                 "...g....",
                 "...b....",
             }),
             bottom({
                 "..Y.....",
                 "..G.....",
                 "BBBB....",
                 "RRGR....",
             })),
    },
    {
        "bottom block in row 3: locks without ending the game",
        from<1>({
            ".....w..",
            ".....y..",
            ".....y..",
            ".....R..",
        }),
        from<0>({
            "...r....",
            "...g.W..",
            "...b.Y..",
            ".....Y..",
            ".....R..",
        }),
    },
};

// Runs f under gtest's stdout capture and returns what it printed, so tests can check that
// movedown prints nothing except at a game over.
template <class F> std::string stdoutof(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Resets the game before each test. Table-driven tests reset again inside their loops, because one
// test body runs many cases.
class Piece : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fixture::resetgame();
    }
};

} // namespace

TEST_F(Piece, SidewaysMovesAreAllOrNothing)
{
    for (const Sideways& s : sideways) {
        SCOPED_TRACE(s.name);
        fixture::resetgame();
        fixture::setboard(s.board);
        // The fixed cells and the piece's colours are taken before the move, so afterwards both
        // can be shown unchanged.
        const std::string board = fixture::drawntiles();
        const std::string colours = fixture::piececolours();
        // The move must keep the rows: block k stays at top + k whether the move happens or not.
        const int top = gblock[0].y;
        if (s.dir == Left)
            moveleft();
        else
            moveright();
        // Every block has to land in the same column, so the piece moves whole or not at all.
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(gblock[k].x, s.column) << "block " << k;
            EXPECT_EQ(gblock[k].y, top + k) << "block " << k;
        }
        EXPECT_EQ(fixture::piececolours(), colours);
        // Tiles unchanged: a sideways move never writes the piece into the board.
        EXPECT_EQ(fixture::drawntiles(), board);
    }
}

TEST_F(Piece, ColourCyclesMoveColoursOnlyAndComeRound)
{
    // One piece's colours, top block first, and the two results of a single cycle.
    struct Case {
        const char* start;
        const char* up;   // after one shiftup: each block takes the colour below it
        const char* down; // after one shiftdown: each block takes the colour above it
    };
    // For "RGB", shiftup gives block 0 the G from block 1, block 1 the B, and block 2 the R that
    // wraps round, which makes "GBR". The repeated-colour rows show that the cycle moves positions
    // rather than swapping equal values.
    const Case cases[] = {
        {"RGB", "GBR", "BRG"},
        {"RRB", "RBR", "BRR"},
        {"YWY", "WYY", "YYW"},
    };
    struct Moves {
        const char* name;
        void (*run)();
        // A pointer to member that picks which Case string is expected. With three blocks, two ups
        // equal one down and three ups come back to the start.
        const char* Case::*expected;
    };
    const Moves moves[] = {
        {"up", [] { shiftup(); }, &Case::up},
        {"down", [] { shiftdown(); }, &Case::down},
        {"up, up", [] { shiftup(), shiftup(); }, &Case::down},
        {"down, down", [] { shiftdown(), shiftdown(); }, &Case::up},
        {"up, down", [] { shiftup(), shiftdown(); }, &Case::start},
        {"down, up", [] { shiftdown(), shiftup(); }, &Case::start},
        {"up, up, up", [] { shiftup(), shiftup(), shiftup(); }, &Case::start},
    };
    for (const Case& c : cases)
        for (const Moves& m : moves) {
            SCOPED_TRACE(testing::Message() << c.start << " then " << m.name);
            fixture::resetgame();
            // Blocks beside the piece: a cycle never looks at the board.
            tiles[9][4] = fixture::cell(WHITE);
            // tiles is indexed [row][column]. These cells lie beside rows 9 and 10 of the piece in
            // column 5 and must neither block nor change the cycle.
            tiles[10][6] = fixture::cell(RED);
            const std::string board = fixture::drawntiles();
            // The piece goes into column 5 with its top block in row 9, so it fills rows 9 to 11.
            fixture::setpiece(c.start, 5, 9);
            m.run();
            EXPECT_EQ(fixture::piececolours(), c.*m.expected);
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(gblock[k].x, 5);
                EXPECT_EQ(gblock[k].y, 9 + k);
            }
            EXPECT_EQ(fixture::drawntiles(), board);
        }
}

TEST_F(Piece, MovedownFallsOneRowOrLocks)
{
    for (const Fall& f : falls) {
        SCOPED_TRACE(f.name);
        fixture::resetgame();
        fixture::setboard(f.before);
        // Queues the draws for the piece that comes after a lock. Cases that only fall leave them
        // unused.
        fake::setrand({0, 1, 2});
        // A lock prints nothing unless the game ends, and none of these cases ends it.
        const std::string out = stdoutof(movedown);
        EXPECT_EQ(fixture::drawn(), text(f.after));
        EXPECT_EQ(out, "");
        // A lock never scores, even when it completes a line. Scoring waits for procblocks.
        EXPECT_EQ(score, 0);
    }
}

TEST_F(Piece, ALockWithTheBottomBlockInRowThreeOrLowerNeverEndsTheGame)
{
    // Column 3, where the next piece enters: from rows 1 to 3 or 2 to 4 the
    // locked blocks lie under the new piece, which is placed over them.
    for (int bottom = 3; bottom <= 16; bottom++) {
        SCOPED_TRACE(testing::Message() << "bottom block in row " << bottom);
        fixture::resetgame();
        // White, gray, gray in column 3, the entry column, with the bottom block in row `bottom`.
        // For bottom = 3 the piece fills rows 1 to 3.
        fixture::setpiece(WHITE, GRAY, GRAY, 3, bottom - 2);
        // A blue cell under the piece makes this movedown lock. For row 16 the floor does that
        // instead.
        if (bottom < 16)
            tiles[bottom + 1][3] = fixture::cell(BLUE);
        score = 9;
        fake::setrand({0, 1, 2});
        EXPECT_EQ(stdoutof(movedown), "");
        // With bottom = 3 the locked cells in rows 1 and 2 sit under the new piece's rows 0 to 2,
        // yet the tiles still hold white and gray.
        EXPECT_EQ(tiles[bottom - 2][3].color, WHITE);
        EXPECT_EQ(tiles[bottom - 1][3].color, GRAY);
        EXPECT_EQ(tiles[bottom][3].color, GRAY);
        // Draws 0, 1, 2 give the new piece red, green, blue at column 3, rows 0 to 2.
        EXPECT_EQ(fixture::piececolours(), "RGB");
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(gblock[k].x, 3);
            EXPECT_EQ(gblock[k].y, k);
        }
        EXPECT_EQ(score, 9);
    }
}

TEST_F(Piece, TheLockWritesTheBottomBlockFirst)
{
    // The order shows only when blocks share a cell: the top block, written
    // last, is what the cell keeps.
    fixture::setpiece(GREEN, WHITE, BLUE, 4, 14);
    // All three blocks are forced into row 16 so the lock writes them into one cell.
    for (gameblock& g : gblock)
        g.y = 16;
    fake::setrand({0, 1, 2});
    movedown();
    // GREEN is block 0, the top block, so it is the last value written.
    EXPECT_EQ(tiles[16][4].color, GREEN);
}

TEST_F(Piece, ARestingPieceLocksOnlyAtTheNextMovedownAndCanStillMove)
{
    fixture::setboard(from<13>({
        "..Yr....",
        "...g....",
        "...b....",
    }));
    // The piece falls from rows 13 to 15 to rows 14 to 16 and rests on the floor without locking.
    movedown();
    // Y is in row 13, above the piece's rows now, so the move to column 2 is allowed. shiftup then
    // turns r, g, b into g, b, r.
    moveleft();
    shiftup();
    EXPECT_EQ(fixture::drawn(), text(bottom({
                                    "..Y.....",
                                    "..g.....",
                                    "..b.....",
                                    "..r.....",
                                })));
    // Draws 3, 4, 0 make the next piece white, yellow, red, as the expected board shows.
    fake::setrand({3, 4, 0});
    movedown();
    EXPECT_EQ(fixture::drawn(), text(join(from<0>({
                                              "...w....",
                                              "...y....",
                                              "...r....",
                                          }),
                                          bottom({
                                              "..Y.....",
                                              "..G.....",
                                              "..B.....",
                                              "..R.....",
                                          }))));
}

TEST_F(Piece, APieceMovedOffItsRestFallsOnInsteadOfLocking)
{
    fixture::setboard(from<7>({
        "...w....",
        "...w....",
        "...g....",
        "...B....",
    }));
    // From column 3 the piece leaves the B under it in row 10. Column 4 is empty below, so
    // movedown falls one row instead of locking.
    moveright();
    movedown();
    EXPECT_EQ(fixture::drawn(), text(from<8>({
                                    "....w...",
                                    "....w...",
                                    "...Bg...",
                                })));
}

TEST_F(Piece, ALockThatCompletesALineScoresAtTheNextProcblocks)
{
    fixture::setboard(bottom({".GG....."}));
    // The first three draws make the released piece red, green, green. The last three make the
    // piece after the lock blue, white, yellow.
    fake::setrand({0, 1, 1, 2, 3, 4});
    releaseblock();
    // From the entry the piece takes 14 steps to the bottom row, then locks.
    for (int step = 0; step < 14; step++)
        movedown();
    // Entering at rows 0 to 2, fourteen single-row falls bring the bottom block to row 16.
    EXPECT_EQ(gblock[2].y, 16);
    // The falling piece is not in the tiles yet, so the cell under it is still empty, which is
    // BLACK.
    EXPECT_EQ(tiles[16][3].color, BLACK);
    // This movedown locks, putting green at (16,3) to make three greens in row 16.
    movedown();
    procblocks();
    // procblocks clears the three greens for 5 points, while the R and G in rows 14 and 15 stay
    // where they are.
    EXPECT_EQ(score, 5);
    EXPECT_EQ(fixture::drawn(), text(join(from<0>({
                                              "...b....",
                                              "...w....",
                                              "...y....",
                                          }),
                                          from<14>({
                                              "...R....",
                                              "...G....",
                                          }))));
}

TEST_F(Piece, ALockBeforeTheFirstStepEndsTheGame)
{
    fixture::setboard(join(from<0>({
                               "...r....",
                               "...g....",
                               "...b....",
                               "...W....",
                               "...Y....",
                           }),
                           from<10>({"Y......."}), bottom({"RG.....B"})));
    score = 12;
    // The bottom block is in row 2, above W in row 3, so this lock ends the game and prints the
    // current score.
    EXPECT_EQ(stdoutof(movedown), "game over\nyour score: 12\n");
    // The board is emptied, the three cells just locked included; the piece
    // stays as it locked, and no new one is drawn.
    EXPECT_EQ(fixture::drawn(), text(from<0>({
                                    "...r....",
                                    "...g....",
                                    "...b....",
                                })));
    EXPECT_EQ(score, 12);
    // No draw happens, since no new piece is made after a game over.
    EXPECT_EQ(fake::randcalls(), 0);

    // Play goes on with the same piece, on the empty board.
    EXPECT_EQ(stdoutof(movedown), "");
    // The board is empty now, so the same piece falls from rows 0 to 2 to rows 1 to 3.
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(gblock[k].y, 1 + k);
}

TEST_F(Piece, AGameOverKeepsThePieceWhereAndAsItLocked)
{
    // The white cell goes in column 2, row 3, so it is under the piece only after the move left.
    tiles[3][2] = fixture::cell(WHITE);
    fake::setrand({0, 1, 2});
    releaseblock();
    // Red, green, blue from the draws become green, blue, red.
    shiftup();
    moveleft();
    // The piece locks with its bottom block in row 2, so the game ends with score 0. White is
    // cleared with the board.
    EXPECT_EQ(stdoutof(movedown), "game over\nyour score: 0\n");
    EXPECT_EQ(fixture::drawn(), text(from<0>({
                                    "..g.....",
                                    "..b.....",
                                    "..r.....",
                                })));
}

TEST_F(Piece, ASecondGameOverPrintsTheScoreOfBothGames)
{
    fake::setrand({0, 1, 2, 3, 4, 0, 1, 2, 3});
    // First game: one horizontal line, then a lock at the entry.
    fixture::setboard(bottom({"YYY....."}));
    releaseblock();
    // The three Y cells in row 16 score 5.
    procblocks();
    // A cell under the piece released at rows 0 to 2 makes the next movedown lock at the entry.
    tiles[3][3] = fixture::cell(GREEN);
    EXPECT_EQ(stdoutof(movedown), "game over\nyour score: 5\n");

    // Second game: a diagonal, another piece, and a second lock at the entry.
    fixture::setboard(bottom({
        "..W.....",
        ".WB.....",
        "WRG.....",
    }));
    procblocks();
    // The score is not reset by the first game over: this procblocks lifts it from 5 to 15.
    EXPECT_EQ(score, 15);
    releaseblock();
    tiles[3][3] = fixture::cell(GREEN);
    EXPECT_EQ(stdoutof(movedown), "game over\nyour score: 15\n");
    EXPECT_EQ(score, 15);
}

TEST_F(Piece, TheGameOverLineIsWrittenAtOnce)
{
    // The line must not wait in the stream's buffer: read it back from the
    // pipe behind standard output without flushing the stream here. Under
    // ctest standard output is a pipe and so fully buffered; on a terminal it
    // is line-buffered and this would pass regardless.
    fixture::setpiece(RED, GREEN, BLUE, 3, 0);
    tiles[3][3] = fixture::cell(WHITE);
    score = 7;
    // Flushes first so earlier output does not end up in the pipe.
    fflush(stdout);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Non-blocking, so read returns at once with an error rather than hanging if nothing was
    // written.
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    // Keeps the real standard output so it can be put back after the check.
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    // File descriptor 1 now writes into the pipe. The stdout stream above it is unchanged.
    ASSERT_GE(dup2(fds[1], STDOUT_FILENO), 0);

    movedown();

    char buf[256];
    // Read before this test flushes anything, so only bytes that movedown itself pushed out are
    // seen.
    const ssize_t n = read(fds[0], buf, sizeof buf);
    // Anything still buffered goes to the pipe now, not to the real output after it is restored.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fds[1]);
    close(fds[0]);
    // A failed or empty read (n of zero or less) compares as an empty string.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "game over\nyour score: 7\n");
}
