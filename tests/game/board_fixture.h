// Boards drawn as rows of 8 letters, for setting up the game state and comparing it.
#pragma once

#include "game/game.h"
#include "tests/support/board_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace fixture {

// The letters are boardtext's: '.' W R G B Y, lower case for the piece.
using boardtext::Board;
// Only the rows that matter: from<first>({rows}), bottom({rows}), the empty
// board, and join(part, part, ...) for rows at both ends.
using boardtext::bottom;
using boardtext::empty;
using boardtext::from;
using boardtext::join;

// The drawing colour every block of that colour must carry.
using boardtext::cell;

// Empties the board, puts the piece back to its all-zero start, zeroes the
// score, the view angles and the window id, and resets the scripted clock and dice.
void resetgame();

// Writes the board's letters into tiles; if it shows a piece, puts gblock there.
// A board that is not well written fails the test.
void setboard(const Board& rows);
// Sets the piece's three colours (top first) and its column and top row.
using boardtext::setpiece;
// The same with the colours as letters, top first (e.g. "RGB").
void setpiece(const char* colours, int x, int toprow);

// The current tiles and piece in the same notation, rows joined by '\n'.
// A piece block over an occupied cell shows as '*'. A block whose r, g, b are
// not those of its colour shows as '?', so comparing drawings also checks that
// the drawing colour travelled with the colour and that emptied cells are zero.
// An all-zero piece (the state before the first spawn) is not drawn.
std::string drawn();
// Only the tiles, for when the piece stands over occupied cells.
using boardtext::drawntiles;
// A written board in the same notation, for comparing with drawn(). A board
// that is not 17 rows of 8 fails the test.
std::string text(const Board& rows);

// The piece's colours, top first, as letters (e.g. "RGB").
std::string piececolours();

// Everything a key, a button or a frame may change, compared as a whole; a
// failure prints the board.
struct State {
    std::string board; // drawn(): tiles and piece
    int px[3], py[3];
    int score;
    float rquad, r_quad;
};
State snapshot();
bool operator==(const State& a, const State& b);
std::ostream& operator<<(std::ostream& out, const State& s);

} // namespace fixture
