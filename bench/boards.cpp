// The benchmark boards and their loader.
#include "bench/boards.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

const Board empty = boardtext::empty;

void load(const Board& rows)
{
    // The boards above are constants: a bad letter is a slip in this file,
    // and a timing on a board other than the one named would mislead.
    const std::string fault = boardtext::setboard(rows);
    if (!fault.empty()) {
        fprintf(stderr, "bench board: %s\n", fault.c_str());
        abort();
    }
}

void placepiece()
{
    boardtext::setpiece(RED, GREEN, BLUE, 3, 0);
}

bool holds(const Board& rows)
{
    return boardtext::drawntiles() == boardtext::text(rows);
}

} // namespace boards
