// The boards the benchmarks run on, written as 17 rows of 8 letters, and the helpers to load them.
#pragma once

#include "game/game.h"
#include "tests/support/board_text.h"

namespace boards {

// One string per row, top row first, in the tests' letters: '.' empty,
// 'W' white, 'R' red, 'G' green, 'B' blue, 'Y' gray.
using boardtext::Board;

// Every cell filled, five colours, no two equal neighbours in any of the four
// directions the rules test, so no line anywhere: every sweep runs to its end.
extern const Board full;
// As full, but for one up-and-right diagonal anchored at row 16, column 5:
// the last anchor the diagonal sweep reaches, so both sweeps run almost in
// full before the one line goes.
extern const Board lastline;
// The full pattern with every odd row emptied: no line, and 64 blocks fall in
// one settling sweep.
extern const Board settling;
extern const Board empty;

// Writes the letters into tiles (with the drawing colour of each colour).
void load(const Board& rows);
// Puts the piece at column 3, rows 0 to 2 with three different colours, the
// place and the shape a fresh piece has, without calling rand.
void placepiece();
// True when tiles holds exactly these letters (colours and drawing colours).
bool holds(const Board& rows);

} // namespace boards
