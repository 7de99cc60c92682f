// The benchmark boards and their loader.
#include "bench/boards.h"

namespace boards {

const Board full = {
    "WRGBYWRG", "GBYWRGBY", "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG",
    "GBYWRGBY", "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG", "GBYWRGBY",
    "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG", "GBYWRGBY",
};

const Board lastline = {
    "WRGBYWRG", "GBYWRGBY", "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG",
    "GBYWRGBY", "YWRGBYWR", "RGBYWRGB", "BYWRGBYW", "WRGBYWRG", "GBYWRGBY",
    "YWRGBYWR", "RGBYWRGB", "BYWRGBYG", "WRGBYWGG", "GBYWRGBY",
};

const Board settling = {
    "WRGBYWRG", "........", "YWRGBYWR", "........", "BYWRGBYW", "........",
    "GBYWRGBY", "........", "RGBYWRGB", "........", "WRGBYWRG", "........",
    "YWRGBYWR", "........", "BYWRGBYW", "........", "GBYWRGBY",
};

const Board empty = {
    "........", "........", "........", "........", "........", "........",
    "........", "........", "........", "........", "........", "........",
    "........", "........", "........", "........", "........",
};

namespace {

block cellof(char letter)
{
    block b;
    switch (letter) {
    case 'W':
        b.color = WHITE, b.r = 1.0f, b.g = 1.0f, b.b = 1.0f;
        break;
    case 'R':
        b.color = RED, b.r = 1.0f;
        break;
    case 'G':
        b.color = GREEN, b.g = 1.0f;
        break;
    case 'B':
        b.color = BLUE, b.b = 1.0f;
        break;
    case 'Y':
        b.color = GRAY, b.r = 0.5f, b.g = 0.5f, b.b = 0.5f;
        break;
    default:
        break;
    }
    return b;
}

} // namespace

void load(const Board& rows)
{
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++)
            tiles[row][col] = cellof(rows[row][col]);
}

void placepiece()
{
    const char letters[3] = {'R', 'G', 'B'};
    for (int k = 0; k < 3; k++) {
        block b = cellof(letters[k]);
        gblock[k].copyblock(&b);
        gblock[k].x = 3;
        gblock[k].y = k;
    }
}

bool holds(const Board& rows)
{
    for (int row = 0; row < 17; row++) {
        for (int col = 0; col < 8; col++) {
            const block want = cellof(rows[row][col]);
            const block& have = tiles[row][col];
            if (have.color != want.color || have.r != want.r || have.g != want.g || have.b != want.b)
                return false;
        }
    }
    return true;
}

} // namespace boards
