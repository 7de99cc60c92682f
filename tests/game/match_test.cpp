// Tests of match resolution: which line goes, what it scores, and how hanging blocks settle.
#include "game/game.h"
#include "tests/game/board_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fixture::Board;
using fixture::bottom;
using fixture::empty;
using fixture::from;
using fixture::join;

// A score already running, so that a line adds to it rather than sets it.
constexpr int startscore = 40;

// Each step is one procblocks call: before is set up, score starts at startscore, and after and
// points are what must follow. The boards show that a call clears at most one line and settles
// only when it clears none. In "vertical three at the top", the red below the cleared greens stays
// in row 3 until a later call.
struct Step {
    // Each "column 6/7 anchors" case, and the case about a row's last two cells, puts a matching
    // block where the line would continue if the 136 cells were read as one run of rows. In
    // "column 7 anchors no up-right diagonal", the yellows at row 16, column 0 and row 15, column
    // 1 follow the one at row 16, column 7 in that reading, and none may clear.
    const char* name;
    // Lower-case letters in before go into the piece. After is compared with drawn(), so the
    // piece's place and colours are checked too.
    Board before;
    // As the after boards show, a block with nothing under it falls in one call to the cell above
    // the next occupied one, or to row 16, while a block resting on another does not move. So in
    // "a stack over a gap" only blue drops. An upper block stops above the cell the lower one held
    // before the call, which is how the yellow in column 6 lands in row 3.
    Board after;
    // Three in a straight line scores 5 and four scores 7, and five in a line loses only its first
    // four from the anchor. A diagonal scores 10 and clears three even when four are in line. An
    // up-right diagonal is anchored at its lowest, leftmost cell, so "up-right diagonal of four
    // loses three" keeps the white at row 13, column 5.
    int points;
};

// One call of procblocks on each board. Lower-case letters are the falling
// piece, which must neither take part in a line nor hold up a falling block.
const Step steps[] = {
    {"empty board: nothing happens", empty, empty, 0},
    {"horizontal three at the left edge", bottom({"RRR....."}), empty, 5},
    {"horizontal three at the right edge, anchored in column 5", bottom({"....BGGG"}),
     bottom({"....B..."}), 5},
    {"horizontal three between other colours", bottom({"GRRRG..."}), bottom({"G...G..."}), 5},
    {"horizontal four at the right edge is cleared whole", bottom({"...YWWWW"}),
     bottom({"...Y...."}), 7},
    {"horizontal five loses its first four", bottom({"BBBBBR.."}), bottom({"....BR.."}), 7},
    {"vertical three at the bottom, found from row 14",
     bottom({
         "..W.....",
         "..W.....",
         "..W.....",
     }),
     empty, 5},
    {"vertical four at the bottom is cleared whole",
     bottom({
         "B.......",
         "B.......",
         "B.......",
         "B.......",
     }),
     empty, 7},
    {"vertical three above another colour is cleared alone",
     from<12>({
         ".....R..",
         ".....R..",
         ".....R..",
         ".....G..",
         ".....B..",
     }),
     bottom({
         ".....G..",
         ".....B..",
     }),
     5},
    {"vertical five loses its top four",
     from<12>({
         ".......Y",
         ".......Y",
         ".......Y",
         ".......Y",
         ".......Y",
     }),
     bottom({".......Y"}), 7},
    {"vertical three at the top",
     from<0>({
         "....G...",
         "....G...",
         "....G...",
         "....R...",
     }),
     from<3>({"....R..."}), 5},
    {"down-right diagonal into the bottom right corner",
     bottom({
         ".....G..",
         ".....RG.",
         ".....BWG",
     }),
     bottom({
         ".....R..",
         ".....BW.",
     }),
     10},
    {"up-right diagonal from the bottom left corner",
     bottom({
         "..R.....",
         ".RG.....",
         "RBW.....",
     }),
     bottom({
         "..G.....",
         ".BW.....",
     }),
     10},
    {"up-right diagonal into the top row",
     from<0>({
         "..Y.....",
         ".Y......",
         "Y.......",
     }),
     empty, 10},
    {"down-right diagonal of four loses three",
     bottom({
         "B.......",
         ".B......",
         "..B.....",
         "...B....",
     }),
     bottom({"...B...."}), 10},
    {"up-right diagonal of four loses three",
     bottom({
         ".....W..",
         "....W...",
         "...W....",
         "..W.....",
     }),
     from<13>({".....W.."}), 10},
    {"a row's last two cells and the next row's first make no line",
     bottom({
         "......WW",
         "WGBRGBRG",
     }),
     bottom({
         "......WW",
         "WGBRGBRG",
     }),
     0},
    {"column 6 anchors no down-right diagonal",
     from<12>({
         "......R.",
         ".......R",
         "........",
         "R.......",
         "GBWGBWGB",
     }),
     bottom({
         "R.....RR",
         "GBWGBWGB",
     }),
     0},
    {"column 6 anchors no up-right diagonal",
     bottom({
         "R......R",
         "GBWGBWRB",
     }),
     bottom({
         "R......R",
         "GBWGBWRB",
     }),
     0},
    {"column 7 anchors no down-right diagonal",
     bottom({
         ".......W",
         "........",
         "W.......",
         "GW......",
     }),
     bottom({
         "W.......",
         "GW.....W",
     }),
     0},
    {"column 7 anchors no up-right diagonal",
     bottom({
         ".Y......",
         "YB.....Y",
     }),
     bottom({
         ".Y......",
         "YB.....Y",
     }),
     0},
    {"L shape: horizontal before vertical at one anchor",
     from<10>({
         "..GGG...",
         "..G.....",
         "..G.....",
     }),
     from<11>({
         "..G.....",
         "..G.....",
     }),
     5},
    {"horizontal four before vertical four at one anchor",
     from<5>({
         ".BBBB...",
         ".B......",
         ".B......",
         ".B......",
     }),
     from<6>({
         ".B......",
         ".B......",
         ".B......",
     }),
     7},
    {"down-right before up-right at one anchor",
     from<6>({
         "..R.....",
         ".R......",
         "R.......",
         ".R......",
         "..R.....",
     }),
     from<6>({
         "..R.....",
         ".R......",
     }),
     10},
    {"the piece makes no line with the board",
     bottom({
         ".R......",
         "..r.....",
         "..rR....",
         "RRrG....",
     }),
     bottom({
         "..r.....",
         ".RrR....",
         "RRrG....",
     }),
     0},
    {"the piece never holds up settling",
     join(from<2>({"...B...."}), from<9>({
                                     "...g....",
                                     "...w....",
                                     "...y....",
                                 })),
     join(from<9>({
              "...g....",
              "...w....",
              "...y....",
          }),
          bottom({"...B...."})),
     0},
    {"a lone block falls through every gap in one call", from<0>({"..W....."}),
     bottom({"..W....."}), 0},
    {"a block falls onto the next occupied cell; a bottom block stays",
     join(from<3>({"....G..."}), bottom({
                                     "....R...",
                                     "....B...",
                                     "....Y...",
                                     "....W...",
                                     "....R...",
                                     "....G...",
                                     "....B.Y.",
                                 })),
     from<9>({
         "....G...",
         "....R...",
         "....B...",
         "....Y...",
         "....W...",
         "....R...",
         "....G...",
         "....B.Y.",
     }),
     0},
    {"a stack over a gap lands only its lowest block per call",
     join(from<2>({
              ".R......",
              ".G......",
              ".B......",
          }),
          bottom({".W......"})),
     join(from<2>({
              ".R......",
              ".G......",
          }),
          bottom({
              ".B......",
              ".W......",
          })),
     0},
    {"blocks with a gap between move together, the upper only as far as the lower stood",
     from<2>({
         "......Y.",
         "........",
         "......B.",
     }),
     join(from<3>({"......Y."}), bottom({"......B."})), 0},
    {"every column settles in the same call",
     join(from<0>({"R......."}), from<5>({"...G...."}), from<9>({".......B"}),
          bottom({"...W...."})),
     bottom({
         "...G....",
         "R..W...B",
     }),
     0},
};

// Several calls in a row: boards[k + 1] and points[k] follow call k + 1.
struct Sequence {
    const char* name;
    std::vector<Board> boards;
    // points must have one entry fewer than boards, which the test asserts before indexing.
    std::vector<int> points;
};

// The sequences fix the sweep order that decides which line one call takes. Every horizontal and
// vertical line comes before any diagonal. Straight lines go by anchor row from the top, then left
// to right, so the green column anchored at row 8, column 1 goes before the blues at row 8, column
// 4. Diagonals go by anchor column, then top down, so the red anchored at row 3, column 0 goes
// before the green anchored at row 14, column 0, and both go before the whites from column 3.
const Sequence sequences[] = {
    {"vertical line in row 2 before horizontal line in row 10; then the first settling",
     {
         join(from<2>({
                  "R.......",
                  "R.......",
                  "R.......",
              }),
              from<9>({
                  "...W....",
                  "...GGG..",
              }),
              bottom({"B......."})),
         join(from<9>({
                  "...W....",
                  "...GGG..",
              }),
              bottom({"B......."})),
         join(from<9>({"...W...."}), bottom({"B......."})),
         bottom({"B..W...."}),
     },
     {5, 5, 0}},
    {"every straight line before any diagonal",
     {
         join(from<0>({
                  "Y.......",
                  ".Y......",
                  "..Y.....",
              }),
              from<12>({"......R."}), bottom({".....BBB"})),
         join(from<0>({
                  "Y.......",
                  ".Y......",
                  "..Y.....",
              }),
              from<12>({"......R."})),
         from<12>({"......R."}),
         bottom({"......R."}),
     },
     {5, 10, 0}},
    {"straight lines by anchor, row by row and left to right",
     {
         join(from<0>({"R......."}), from<6>({
                                         ".....WWW",
                                         "........",
                                         ".G..BBB.",
                                         ".G......",
                                         ".G......",
                                     })),
         join(from<0>({"R......."}), from<8>({
                                         ".G..BBB.",
                                         ".G......",
                                         ".G......",
                                     })),
         join(from<0>({"R......."}), from<8>({"....BBB."})),
         from<0>({"R......."}),
         bottom({"R......."}),
     },
     {5, 5, 5, 0}},
    {"diagonals by anchor, column by column and top down",
     {
         join(from<0>({
                  "...W....",
                  "....W...",
                  ".....W..",
                  "R.......",
                  ".R......",
                  "..R.....",
              }),
              from<12>({
                  "..G.....",
                  ".G......",
                  "G.......",
              })),
         join(from<0>({
                  "...W....",
                  "....W...",
                  ".....W..",
              }),
              from<12>({
                  "..G.....",
                  ".G......",
                  "G.......",
              })),
         from<0>({
             "...W....",
             "....W...",
             ".....W..",
         }),
         empty,
     },
     {10, 10, 10}},
    {"a stack of three lands in three calls, lowest first, keeping its order",
     {
         join(from<2>({
                  ".....R..",
                  ".....G..",
                  ".....B..",
              }),
              bottom({".....W.."})),
         join(from<2>({
                  ".....R..",
                  ".....G..",
              }),
              bottom({
                  ".....B..",
                  ".....W..",
              })),
         join(from<2>({".....R.."}), bottom({
                                         ".....G..",
                                         ".....B..",
                                         ".....W..",
                                     })),
         bottom({
             ".....R..",
             ".....G..",
             ".....B..",
             ".....W..",
         }),
         bottom({
             ".....R..",
             ".....G..",
             ".....B..",
             ".....W..",
         }),
     },
     {0, 0, 0, 0}},
    {"two blocks with a gap between land in two calls",
     {
         from<2>({
             "......Y.",
             "........",
             "......B.",
         }),
         join(from<3>({"......Y."}), bottom({"......B."})),
         bottom({
             "......Y.",
             "......B.",
         }),
     },
     {0, 0}},
    {"a block that settles into a line is scored by the next call",
     {
         join(from<5>({"..R....."}), bottom({"RR.G...."})),
         bottom({"RRRG...."}),
         bottom({"...G...."}),
     },
     {0, 5}},
};

} // namespace

// Each step starts from resetgame(), so no piece or score from the previous step remains. The
// score is then set to startscore, and only the difference is compared.
TEST(Procblocks, OneCallClearsOneLineOrSettles)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        fixture::resetgame();
        fixture::setboard(s.before);
        score = startscore;
        // One call only: the boards above are the state after exactly one call.
        procblocks();
        // Comparing drawings also covers the drawing colours of moved and emptied cells.
        EXPECT_EQ(fixture::drawn(), fixture::text(s.after));
        EXPECT_EQ(score - startscore, s.points);
    }
}

TEST(Procblocks, SuccessiveCallsTakeLinesInSweepOrderThenSettle)
{
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        // Without this check, boards[call + 1] could run past the end.
        ASSERT_EQ(s.boards.size(), s.points.size() + 1);
        fixture::resetgame();
        fixture::setboard(s.boards[0]);
        score = startscore;
        // The expected score is summed call by call, so each call's points are checked where they
        // happen, not only the total.
        int total = startscore;
        for (size_t call = 0; call < s.points.size(); call++) {
            SCOPED_TRACE(testing::Message() << "call " << call + 1);
            // Each call either takes the next line in sweep order or, when there is none, settles.
            procblocks();
            total += s.points[call];
            // The board after call k is boards[k + 1], and boards[0] is the starting board.
            EXPECT_EQ(fixture::drawn(), fixture::text(s.boards[call + 1]));
            EXPECT_EQ(score, total);
        }
    }
}

// Every colour except BLACK, the empty cell, is tried in each line kind on an otherwise empty
// board. Since resetgame() zeroes the score, the score after one call is exactly that line's
// points.
TEST(Procblocks, EveryColourMatchesItselfInEveryLineKind)
{
    struct Kind {
        const char* name;
        int cells[3][2]; // row, column of the three cells
        int points;
    };
    // The down-right and up-right lines use the same rows in opposite order: down-right runs from
    // row 10, column 2 to row 12, column 4, and up-right from row 12, column 2 to row 10, column
    // 4.
    const Kind kinds[] = {
        {"horizontal", {{16, 0}, {16, 1}, {16, 2}}, 5},
        {"vertical", {{14, 7}, {15, 7}, {16, 7}}, 5},
        {"down-right", {{10, 2}, {11, 3}, {12, 4}}, 10},
        {"up-right", {{12, 2}, {11, 3}, {10, 4}}, 10},
    };
    for (COLOR c : {WHITE, RED, GREEN, BLUE, GRAY})
        for (const Kind& k : kinds) {
            SCOPED_TRACE(testing::Message() << k.name << " line of colour " << c);
            fixture::resetgame();
            for (const auto& rc : k.cells)
                tiles[rc[0]][rc[1]] = fixture::cell(c);
            procblocks();
            EXPECT_EQ(score, k.points);
            // Only the three cells are checked, since nothing else is on the board that could
            // settle into them.
            for (const auto& rc : k.cells)
                EXPECT_EQ(tiles[rc[0]][rc[1]].color, BLACK);
        }
}
