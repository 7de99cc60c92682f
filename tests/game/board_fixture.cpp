// Boards drawn as 17 strings of 8 letters, for setting up the game state and comparing it.
#include "tests/game/board_fixture.h"

#include "tests/support/fake_libc.h"

#include <cctype>
#include <cstring>

namespace fixture {

namespace {

struct Colour {
    COLOR color;
    char letter;
    float r, g, b;
};

// Written out here rather than taken from the game, so that a wrong table
// in the game shows up as '?' cells.
const Colour colours[] = {
    {BLACK, '.', 0.0f, 0.0f, 0.0f}, {WHITE, 'W', 1.0f, 1.0f, 1.0f}, {RED, 'R', 1.0f, 0.0f, 0.0f},
    {GREEN, 'G', 0.0f, 1.0f, 0.0f}, {BLUE, 'B', 0.0f, 0.0f, 1.0f},  {GRAY, 'Y', 0.5f, 0.5f, 0.5f},
};

const Colour* bycolour(COLOR c)
{
    for (const Colour& k : colours)
        if (k.color == c)
            return &k;
    return nullptr;
}

const Colour* byletter(char letter)
{
    for (const Colour& k : colours)
        if (k.letter == std::toupper(static_cast<unsigned char>(letter)))
            return &k;
    return nullptr;
}

char letterof(const block& b)
{
    const Colour* k = bycolour(b.color);
    if (!k || b.r != k->r || b.g != k->g || b.b != k->b)
        return '?';
    return k->letter;
}

bool wellformed(const Board& rows)
{
    for (const char* row : rows)
        if (!row || std::strlen(row) != 8)
            return false;
    return true;
}

} // namespace

block cell(COLOR c)
{
    block out;
    const Colour* k = bycolour(c);
    out.color = c;
    out.r = k->r;
    out.g = k->g;
    out.b = k->b;
    return out;
}

void resetgame()
{
    for (auto& row : tiles)
        for (block& c : row)
            c = block();
    for (gameblock& g : gblock)
        g = gameblock();
    score = 0;
    rquad = 0.0f;
    r_quad = 0.0f;
    fake::reset();
}

void setpiece(COLOR top, COLOR mid, COLOR bottom, int x, int toprow)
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

void setpiece(const char* colours, int x, int toprow)
{
    const Colour* k[3] = {};
    for (int n = 0; n < 3; n++)
        if (!colours[n] || !(k[n] = byletter(colours[n]))) {
            ADD_FAILURE() << "a piece needs three colour letters, got \"" << colours << '"';
            return;
        }
    setpiece(k[0]->color, k[1]->color, k[2]->color, x, toprow);
}

void setboard(const Board& rows)
{
    if (!wellformed(rows)) {
        ADD_FAILURE() << "a board needs 17 rows of 8 characters";
        return;
    }
    int found = 0;
    int px = -1;
    int py = -1;
    COLOR pc[3] = {BLACK, BLACK, BLACK};
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++) {
            const char letter = rows[row][col];
            const Colour* k = byletter(letter);
            if (!k) {
                ADD_FAILURE() << "unknown letter '" << letter << "' at row " << row;
                return;
            }
            const bool piece = std::islower(static_cast<unsigned char>(letter));
            tiles[row][col] = cell(piece ? BLACK : k->color);
            if (!piece)
                continue;
            if (found == 0) {
                px = col;
                py = row;
            } else if (found > 2 || col != px || row != py + found) {
                ADD_FAILURE() << "the piece must be three blocks in one column, one under another";
                return;
            }
            pc[found++] = k->color;
        }
    if (found == 3)
        setpiece(pc[0], pc[1], pc[2], px, py);
    else if (found != 0)
        ADD_FAILURE() << "the piece must have three blocks, found " << found;
}

std::string drawntiles()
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

std::string drawn()
{
    std::string out = drawntiles();
    for (const gameblock& g : gblock) {
        if (g.color == BLACK && g.r == 0.0f && g.g == 0.0f && g.b == 0.0f)
            continue;
        if (g.y < 0 || g.y > 16 || g.x < 0 || g.x > 7) {
            ADD_FAILURE() << "piece block off the board at column " << g.x << ", row " << g.y;
            continue;
        }
        char& at = out[static_cast<size_t>(g.y * 9 + g.x)];
        const char letter = letterof(g);
        at = at != '.' ? '*' : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return out;
}

std::string text(const Board& rows)
{
    if (!wellformed(rows)) {
        ADD_FAILURE() << "a board needs 17 rows of 8 characters";
        return {};
    }
    std::string out;
    for (int row = 0; row < 17; row++) {
        if (row)
            out += '\n';
        out += rows[row];
    }
    return out;
}

std::string piececolours()
{
    std::string out;
    for (const gameblock& g : gblock)
        out += letterof(g);
    return out;
}

} // namespace fixture
