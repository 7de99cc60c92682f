// Match resolution: one line cleared and scored per call, or else one settling sweep.
#include "game/game.h"

namespace {

// Tests whether the run of `len` cells from the anchor (i, z) in direction
// (di, dz) lies on the board and holds one colour; if so clears it and scores.
// The far end is the only cell that can leave the board, so it is the bound.
inline bool takeline(COLOR cur_color, int di, int dz, int len, int points)
{
    const int endrow = i + di * (len - 1);
    const int endcol = z + dz * (len - 1);
    if (endrow < 0 || endrow > 16 || endcol > 7)
        return false;
    for (int k = 1; k < len; k++)
        if (tiles[i + di * k][z + dz * k].color != cur_color)
            return false;
    for (int k = 0; k < len; k++)
        tiles[i + di * k][z + dz * k].clear();
    score += points;
    return true;
}

} // namespace

void procblocks()
{
    // Straight lines first, anchored at their left or top cell, row by row.
    for (i = 0; i < 17; i++) {
        for (z = 0; z < 8; z++) {
            const COLOR cur_color = tiles[i][z].color;
            if (cur_color == BLACK)
                continue;
            if (takeline(cur_color, 0, 1, 4, 7) || takeline(cur_color, 0, 1, 3, 5) ||
                takeline(cur_color, 1, 0, 4, 7) || takeline(cur_color, 1, 0, 3, 5))
                return;
        }
    }

    // Diagonals, anchored at their leftmost cell, column by column.
    for (z = 0; z < 8; z++) {
        for (i = 0; i < 17; i++) {
            const COLOR cur_color = tiles[i][z].color;
            if (cur_color == BLACK)
                continue;
            if (takeline(cur_color, 1, 1, 3, 10) || takeline(cur_color, -1, 1, 3, 10))
                return;
        }
    }

    // Settling: a block that moves is met again one row lower in the same
    // sweep, so it falls through every gap below it in one call, while a block
    // resting on another waits until the lower one has gone.
    for (z = 0; z < 8; z++) {
        for (i = 0; i < 16; i++) {
            if (tiles[i][z].color != BLACK && tiles[i + 1][z].color == BLACK) {
                tiles[i + 1][z] = tiles[i][z];
                tiles[i][z].clear();
            }
        }
    }
}
