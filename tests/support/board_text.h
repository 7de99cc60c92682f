// Boards and pieces as letters for tests and benchmarks: setting the game state, reading it back.
#pragma once

// Header-only and free of any test framework, so the rules' tests on the
// console's processor, the desktop tests and the benchmarks all take it as it
// is, without one more source file in each of their build lists.
#include "game/game.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace boardtext {

// One string per row, top row first, one character per column:
//   '.' empty, 'W' white, 'R' red, 'G' green, 'B' blue, 'Y' gray (grey).
// Lower-case letters are the falling piece, not board cells: three in one
// column and consecutive rows, top block first.
using Board = std::array<const char*, 17>;

// Only the rows that matter, every other row empty: from<first>({rows}) puts
// them from that row down, so a case says where they stand, and bottom({rows})
// at the bottom of the well. Rows that run past the bottom give a board that
// setboard and text refuse, rather than one that silently lost a row.
// Every row a part does not write points here, so join can tell the rows a
// case wrote, even "........", from the ones it left empty.
inline constexpr char unwritten[] = "........";

constexpr Board placed(int first, std::initializer_list<const char*> rows)
{
    Board out{};
    if (first < 0 || first + static_cast<int>(rows.size()) > 17)
        return out;
    for (const char*& row : out)
        row = unwritten;
    std::size_t at = static_cast<std::size_t>(first);
    for (const char* row : rows)
        out[at++] = row;
    return out;
}

template <int first> constexpr Board from(std::initializer_list<const char*> rows)
{
    static_assert(first >= 0 && first < 17, "the well's rows are 0 to 16");
    return placed(first, rows);
}

constexpr Board bottom(std::initializer_list<const char*> rows)
{
    return placed(17 - static_cast<int>(rows.size()), rows);
}

inline constexpr Board empty = placed(0, {});

// One board from several parts, for rows near the top and near the bottom at
// once: join(from<0>({...}), bottom({...})). A row written by two parts, or a
// refused part, gives a refused board, so no part silently hides another.
template <typename... Parts> constexpr Board join(const Parts&... parts)
{
    static_assert((std::is_same_v<Parts, Board> && ...), "join takes from<row> and bottom parts");
    Board out = empty;
    for (const Board* part : {&parts...})
        for (std::size_t row = 0; row < out.size(); row++) {
            if (!(*part)[row])
                return Board{};
            if ((*part)[row] == unwritten)
                continue;
            if (out[row] != unwritten)
                return Board{};
            out[row] = (*part)[row];
        }
    return out;
}

struct Colour {
    COLOR color;
    char letter;
    float r, g, b;
};

// Written out here rather than taken from the game, so that a wrong table in
// the game shows up as '?' cells instead of being copied into the expectation.
inline constexpr Colour colours[] = {
    {BLACK, '.', 0.0f, 0.0f, 0.0f}, {WHITE, 'W', 1.0f, 1.0f, 1.0f}, {RED, 'R', 1.0f, 0.0f, 0.0f},
    {GREEN, 'G', 0.0f, 1.0f, 0.0f}, {BLUE, 'B', 0.0f, 0.0f, 1.0f},  {GRAY, 'Y', 0.5f, 0.5f, 0.5f},
};

// Null for a value outside the six colours.
inline const Colour* bycolour(COLOR c)
{
    for (const Colour& k : colours)
        if (k.color == c)
            return &k;
    return nullptr;
}

// Either case; null for any other character.
inline const Colour* byletter(char letter)
{
    for (const Colour& k : colours)
        if (k.letter == std::toupper(static_cast<unsigned char>(letter)))
            return &k;
    return nullptr;
}

// '?' for a value outside the six colours.
inline char letter(COLOR c)
{
    const Colour* k = bycolour(c);
    return k ? k->letter : '?';
}

// '?' also when the block's r, g, b are not those of its colour, so comparing
// drawings checks that the drawing colour travelled with the colour and that
// emptied cells are zero.
inline char letterof(const block& b)
{
    const Colour* k = bycolour(b.color);
    if (!k || b.r != k->r || b.g != k->g || b.b != k->b)
        return '?';
    return k->letter;
}

// A block of that colour with the drawing colour the game gives it.
inline block cell(COLOR c)
{
    block out;
    out.color = c;
    if (const Colour* k = bycolour(c)) {
        out.r = k->r;
        out.g = k->g;
        out.b = k->b;
    }
    return out;
}

// Sets the piece's three colours (top first) and its column and top row.
inline void setpiece(COLOR top, COLOR mid, COLOR bottom, int x, int toprow)
{
    const COLOR cs[3] = {top, mid, bottom};
    for (int k = 0; k < 3; k++) {
        const block c = cell(cs[k]);
        gblock[k].color = c.color;
        gblock[k].r = c.r;
        gblock[k].g = c.g;
        gblock[k].b = c.b;
        gblock[k].x = x;
        gblock[k].y = toprow + k;
    }
}

inline bool wellformed(const Board& rows)
{
    for (const char* row : rows)
        if (!row || std::strlen(row) != 8)
            return false;
    return true;
}

// Writes the board's letters into tiles; if it shows a piece, puts gblock
// there. Returns what is wrong with the board, or an empty string. Builds no
// string on success, so a frame loop set up with it allocates nothing.
inline std::string setboard(const Board& rows)
{
    if (!wellformed(rows))
        return "a board needs 17 rows of 8 characters";
    int found = 0;
    int px = -1;
    int py = -1;
    COLOR pc[3] = {BLACK, BLACK, BLACK};
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++) {
            const char letter = rows[row][col];
            const Colour* k = byletter(letter);
            if (!k)
                return std::string("unknown letter '") + letter + "' at row " + std::to_string(row);
            const bool piece = std::islower(static_cast<unsigned char>(letter));
            tiles[row][col] = cell(piece ? BLACK : k->color);
            if (!piece)
                continue;
            if (found == 0) {
                px = col;
                py = row;
            } else if (found > 2 || col != px || row != py + found) {
                return "the piece must be three blocks in one column, one under another";
            }
            pc[found++] = k->color;
        }
    if (found == 3)
        setpiece(pc[0], pc[1], pc[2], px, py);
    else if (found != 0)
        return "the piece must have three blocks, found " + std::to_string(found);
    return {};
}

// The tiles in the board's letters (see letterof), rows joined by '\n'.
inline std::string drawntiles()
{
    std::string out;
    for (int row = 0; row < 17; row++) {
        if (row)
            out += '\n';
        for (int col = 0; col < 8; col++)
            out += letterof(tiles[row][col]);
    }
    return out;
}

// A written board in the same notation, for comparing with drawntiles();
// empty when the board is not 17 rows of 8.
inline std::string text(const Board& rows)
{
    if (!wellformed(rows))
        return {};
    std::string out;
    for (int row = 0; row < 17; row++) {
        if (row)
            out += '\n';
        out += rows[row];
    }
    return out;
}

} // namespace boardtext
