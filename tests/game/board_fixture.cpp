// Boards drawn as 17 strings of 8 letters, for setting up the game state and comparing it.
#include "tests/game/board_fixture.h"

#include "tests/support/fake_libc.h"

#include <cctype>

namespace fixture {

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
    wnd = 0;
    fake::reset();
}

void setpiece(const char* colours, int x, int toprow)
{
    // Each letter is looked up in turn, and the loop stops at the string's terminator before
    // reading on, so "RG" fails on its third letter without reading past the string.
    const boardtext::Colour* k[3] = {};
    for (int n = 0; n < 3; n++)
        if (!colours[n] || !(k[n] = boardtext::byletter(colours[n]))) {
            ADD_FAILURE() << "a piece needs three colour letters, got \"" << colours << '"';
            return;
        }
    setpiece(k[0]->color, k[1]->color, k[2]->color, x, toprow);
}

void setboard(const Board& rows)
{
    // An empty message means the board was accepted; any other text becomes a non-fatal failure,
    // so the test goes on and its later checks still run.
    const std::string fault = boardtext::setboard(rows);
    if (!fault.empty())
        ADD_FAILURE() << fault;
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
        // Every row is 8 letters and a '\n', so column x of row y sits at y * 9 + x; column 3 of
        // row 2 is index 21.
        char& at = out[static_cast<size_t>(g.y * 9 + g.x)];
        const char letter = boardtext::letterof(g);
        // A second piece block on the same cell finds a lower-case letter there and also turns it
        // into '*'.
        at = at != '.' ? '*' : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return out;
}

std::string text(const Board& rows)
{
    std::string out = boardtext::text(rows);
    if (out.empty())
        ADD_FAILURE() << "a board needs 17 rows of 8 characters";
    return out;
}

std::string piececolours()
{
    std::string out;
    for (const gameblock& g : gblock)
        out += boardtext::letterof(g);
    return out;
}

State snapshot()
{
    State s;
    s.board = drawn();
    for (int k = 0; k < 3; k++) {
        s.px[k] = gblock[k].x;
        s.py[k] = gblock[k].y;
    }
    s.score = score;
    s.rquad = rquad;
    s.r_quad = r_quad;
    return s;
}

bool operator==(const State& a, const State& b)
{
    for (int k = 0; k < 3; k++)
        if (a.px[k] != b.px[k] || a.py[k] != b.py[k])
            return false;
    // The angles are compared exactly, with no tolerance.
    return a.board == b.board && a.score == b.score && a.rquad == b.rquad && a.r_quad == b.r_quad;
}

std::ostream& operator<<(std::ostream& out, const State& s)
{
    // Only the top block's column and the top and bottom blocks' rows are printed.
    return out << "\n"
               << s.board << "\npiece column " << s.px[0] << ", rows " << s.py[0] << "-" << s.py[2]
               << "; score " << s.score << "; rquad " << s.rquad << "; r_quad " << s.r_quad;
}

} // namespace fixture
