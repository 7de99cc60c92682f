// colv-fuzz: random operations from a seed, the rules' invariants checked after each.
//
// Usage: colv-fuzz [--seed N] [--ops M] [--require-coverage]
// The seed is printed first, so any failure replays with the same two numbers.
#include "game/game.h"
#include "tests/support/board_text.h"
#include "tests/support/fake_libc.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// The operation stream must not depend on the C library's rand, which the
// game owns (and which the scripted fake replaces), so the fuzzer has its own.
struct splitmix {
    uint64_t s;
    uint64_t next()
    {
        // Adds a fixed odd increment to the state on every call, then mixes the new state with
        // xor-shifts and multiplies, so the whole stream is set by the seed alone and two runs
        // with the same seed make the same operations.
        uint64_t x = (s += 0x9e3779b97f4a7c15ull);
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }
    // Maps a draw into 0 to n-1 by remainder. Every call here passes a positive n: 8, 1000, 20, 5,
    // 3 or the weight total.
    int below(int n)
    {
        return static_cast<int>(next() % static_cast<uint64_t>(n));
    }
};

// One value per game operation the fuzzer can call. NOPS doubles as the count that sizes opname,
// opweight and stats::ops, and as the "no operation yet" mark in fuzzer::current.
enum op {
    MOVELEFT,
    MOVERIGHT,
    SHIFTUP,
    SHIFTDOWN,
    MOVEDOWN,
    RELEASEBLOCK,
    PROCBLOCKS,
    CHECKFORMOVEDOWN,
    NOPS
};
// Indexed by op, so the order must match the enum; used in the replay message, the per-operation
// counts and failure texts.
const char* const opname[NOPS] = {"moveleft", "moveright",    "shiftup",    "shiftdown",
                                  "movedown", "releaseblock", "procblocks", "checkformovedown"};
// Weights favour the operations that fill and resolve the board, so lines,
// settling and game overs all come up many times in a short run.
const int opweight[NOPS] = {10, 10, 5, 5, 22, 4, 30, 14};

// A snapshot of the game's globals: the 17-row, 8-column board, the three falling blocks, the
// score and the two view angles. Each operation is judged by comparing one taken before it with
// one taken after.
struct state {
    block cells[17][8];
    gameblock piece[3];
    int points;
    float rx, ry;
};

// Copies each global field by field. The check functions compare these copies, so nothing they do
// can change the game.
state take()
{
    state s;
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++)
            s.cells[row][col] = tiles[row][col];
    for (int k = 0; k < 3; k++)
        s.piece[k] = gblock[k];
    s.points = score;
    s.rx = rquad;
    s.ry = r_quad;
    return s;
}

using boardtext::letter;

// Compares colour and components only, not position, so it serves both for board cells and for the
// colour part of piece blocks.
bool sameblock(const block& a, const block& b)
{
    return a.color == b.color && a.r == b.r && a.g == b.g && a.b == b.b;
}

// Piece blocks must match in colour and in x and y, block by block in index order.
bool samepiece(const state& a, const state& b)
{
    for (int k = 0; k < 3; k++)
        if (!sameblock(a.piece[k], b.piece[k]) || a.piece[k].x != b.piece[k].x ||
            a.piece[k].y != b.piece[k].y)
            return false;
    return true;
}

bool sameboard(const state& a, const state& b)
{
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++)
            if (!sameblock(a.cells[row][col], b.cells[row][col]))
                return false;
    return true;
}

// True when every cell is BLACK; checkdown uses it for the board a game over must leave.
bool emptyboard(const state& s)
{
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++)
            if (s.cells[row][col].color != BLACK)
                return false;
    return true;
}

// The one colour table of the game, written out again from the rule book so a
// block whose components drift from its colour is caught.
bool componentsmatch(const block& c)
{
    float r, g, b;
    switch (c.color) {
    case BLACK:
        r = g = b = 0.0f;
        break;
    case WHITE:
        r = g = b = 1.0f;
        break;
    case RED:
        r = 1.0f, g = 0.0f, b = 0.0f;
        break;
    case GREEN:
        r = 0.0f, g = 1.0f, b = 0.0f;
        break;
    case BLUE:
        r = 0.0f, g = 0.0f, b = 1.0f;
        break;
    case GRAY:
        r = g = b = 0.5f;
        break;
    default:
        return false;
    }
    // Exact float comparison: the expected components are whole values or 0.5. Any colour value
    // outside the six cases falls to the default and fails.
    return c.r == r && c.g == g && c.b == b;
}

// Whether the board holds any run of three equal colours in any of the four
// directions. Deliberately naive: it looks for lines from every cell in every
// direction, with no sweep order, so it shares no structure with the rules.
bool hasline(const state& s)
{
    // All eight directions, each axis both ways, so a line is found from whichever end the scan
    // meets first; this checker does not depend on any starting order.
    static const int dirs[8][2] = {{0, 1}, {0, -1},  {1, 0},  {-1, 0},
                                   {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++) {
            const COLOR c = s.cells[row][col].color;
            if (c == BLACK)
                continue;
            for (const auto& d : dirs) {
                // Counts the start cell plus up to two equal neighbours along the direction,
                // stopping at the edge or a different colour. Example: reds at (16,0), (16,1),
                // (16,2) give run 3 from (16,0) going right.
                int run = 1;
                for (int k = 1; k < 3; k++) {
                    const int rr = row + d[0] * k, cc = col + d[1] * k;
                    if (rr < 0 || rr > 16 || cc < 0 || cc > 7 || s.cells[rr][cc].color != c)
                        break;
                    run++;
                }
                if (run == 3)
                    return true;
            }
        }
    return false;
}

// One text line per row, indented four spaces, with the board letter for each cell. A piece block
// replaces an empty cell with its lower-case letter, or shows '*' where it sits on an occupied
// cell.
std::string boardtext(const state& s)
{
    std::string out;
    for (int row = 0; row < 17; row++) {
        out += "    ";
        for (int col = 0; col < 8; col++) {
            char ch = letter(s.cells[row][col].color);
            for (int k = 0; k < 3; k++)
                if (s.piece[k].y == row && s.piece[k].x == col)
                    ch = ch == '.' ? static_cast<char>(tolower(letter(s.piece[k].color))) : '*';
            out += ch;
        }
        out += '\n';
    }
    return out;
}

struct stats {
    long ops[NOPS] = {};
    long falls = 0, locks = 0, gameovers = 0, refusedmoves = 0, gravitysteps = 0, clockback = 0;
    // The index is chosen in checkresolve: diagonal lines go to 4; otherwise 2 for vertical lines,
    // 0 for horizontal, plus 1 when the line is four long.
    long lines[5] = {}; // horizontal 3, horizontal 4, vertical 3, vertical 4, diagonal 3
    long settles = 0, idle = 0, redraws = 0;
};
const char* const linename[5] = {"horizontal 3", "horizontal 4", "vertical 3", "vertical 4",
                                 "diagonal 3"};

class fuzzer {
  public:
    // The generator is seeded once here; seed and out are kept only for the failure report.
    fuzzer(uint64_t seed, FILE* out) : rng{seed}, seed(seed), out(out) {}

    bool run(long nops);
    const stats& counts() const
    {
        return st;
    }

  private:
    splitmix rng;
    uint64_t seed;
    FILE* out;
    stats st;
    // The number of the current operation, counted from 0. It stays at nops after a run that
    // passes.
    long index = 0;
    // NOPS until the loop picks the first operation, so a failure during the initial piece reports
    // "start".
    op current = NOPS;
    std::string failure;

    // The scripted clock and the timer's last step, as the rule describes
    // them: the first call takes the clock as its start, later calls step
    // only when the clock has passed the last step.
    time_t now = 1700000000;
    // laststep is only meaningful once timerstarted is set. run keeps both as its own model of the
    // gravity timer and never reads them back from the game.
    bool timerstarted = false;
    time_t laststep = 0;

    // Standard output of the game, captured from the start.
    FILE* captured = nullptr;
    // Byte offset in the capture file up to which the game's output has already been read;
    // newoutput advances it.
    long readupto = 0;

    bool fail(const std::string& what, const state& before, const state& after);
    void scriptrand();
    std::string newoutput();
    bool checkalways(const state& before, const state& after);
    bool checkmove(int dx, const state& before, const state& after);
    bool checkshift(int from, const state& before, const state& after);
    bool checkdown(const state& before, const state& after, const std::string& printed);
    bool checkrelease(const state& before, const state& after);
    bool checkresolve(const state& before, const state& after);
};

// Prints the operation, the reason, a replay command whose --ops is index + 1 so a replay stops
// just after the failing operation, the two scores and both boards. It always returns false, so
// checks can return its result directly.
bool fuzzer::fail(const std::string& what, const state& before, const state& after)
{
    fprintf(out,
            "FAIL at operation %ld (%s): %s\n"
            "  replay: colv-fuzz --seed %" PRIu64 " --ops %ld\n"
            "  score %d -> %d; piece: lower-case letters, '*' where it overlaps a board block\n"
            "  before:\n%s  after:\n%s",
            index, current < NOPS ? opname[current] : "start", what.c_str(), seed, index + 1,
            before.points, after.points, boardtext(before).c_str(), boardtext(after).c_str());
    // Flushed at once so the report is written even when the run ends right after.
    fflush(out);
    return false;
}

// Gives releaseblock three fresh draws per attempt. Now and then the first
// attempt is three equal colours, so the redraw is exercised; the last
// attempt never is, so the fake's repeat-the-last-value never loops it.
void fuzzer::scriptrand()
{
    int v[9];
    // Masked to 31 bits so every draw is a non-negative int and its remainder mod 5 is never
    // negative.
    for (int& x : v)
        x = static_cast<int>(rng.next() & 0x7fffffff);
    // In about one call in eight, v[1] and v[2] are made to share v[0]'s remainder mod 5, so the
    // first three draws are alike.
    if (rng.below(8) == 0) {
        const int c = v[0] % 5;
        v[1] = c + 5 * rng.below(1000);
        v[2] = c + 5 * rng.below(1000);
    }
    // If the third attempt's draws share a remainder, v[8] is moved by one to change its
    // remainder. Example: 12, 7, 2 all leave 2, so v[8] becomes 3; a remainder of 4 steps down to
    // 3 instead.
    if (v[6] % 5 == v[7] % 5 && v[7] % 5 == v[8] % 5)
        v[8] = v[8] % 5 == 4 ? v[8] - 1 : v[8] + 1;
    // Set before every operation, including those that draw nothing, so rand calls during the
    // operation always read these nine fresh values.
    fake::setrand({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
}

std::string fuzzer::newoutput()
{
    // The game writes through stdout, whose descriptor points at the capture file, so its buffer
    // must be flushed before the file holds everything printed.
    fflush(stdout);
    std::string text;
    char buf[4096];
    for (;;) {
        // pread reads at readupto without moving the file offset that stdout writes advance. The
        // loop ends on end of file (0) or an error (negative).
        const ssize_t n = pread(fileno(captured), buf, sizeof buf, readupto);
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        readupto += n;
    }
    return text;
}

// What holds after every operation, whichever it was.
bool fuzzer::checkalways(const state& before, const state& after)
{
    const gameblock* g = after.piece;
    // The piece must be one vertical bar: blocks 1 and 2 in block 0's column, on the next two rows
    // down.
    if (g[1].x != g[0].x || g[2].x != g[0].x || g[1].y != g[0].y + 1 || g[2].y != g[0].y + 2)
        return fail("the piece's blocks left one column or consecutive rows", before, after);
    // With the bar shape checked above, block 0's column and row and block 2's row are enough to
    // keep all three blocks within rows 0 to 16 and columns 0 to 7.
    if (g[0].x < 0 || g[0].x > 7 || g[0].y < 0 || g[2].y > 16)
        return fail("the piece left the board", before, after);
    for (int k = 0; k < 3; k++) {
        if (g[k].color == BLACK)
            return fail("a piece block is BLACK", before, after);
        if (!componentsmatch(g[k]))
            return fail("a piece block's components do not match its colour", before, after);
    }
    if (g[0].color == g[1].color && g[1].color == g[2].color)
        return fail("the piece has three equal colours", before, after);
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++)
            if (!componentsmatch(after.cells[row][col]))
                return fail("cell (" + std::to_string(row) + ", " + std::to_string(col) +
                                ") has components that do not match its colour",
                            before, after);
    // Only procblocks may change the score. At the start before and after are the same snapshot,
    // so this passes trivially there.
    if (after.points != before.points && current != PROCBLOCKS)
        return fail("the score changed outside procblocks", before, after);
    // Exact comparison: no rule may touch the view angles at all.
    if (after.rx != before.rx || after.ry != before.ry)
        return fail("a rule turned the view", before, after);
    return true;
}

bool fuzzer::checkmove(int dx, const state& before, const state& after)
{
    if (!sameboard(before, after))
        return fail("a sideways move changed the board", before, after);
    const gameblock* g = before.piece;
    // All three blocks share a column, so one range check covers them. It runs first so the cell
    // look-ups in the loop never index outside columns 0 to 7.
    bool blocked = g[0].x + dx < 0 || g[0].x + dx > 7;
    for (int k = 0; k < 3 && !blocked; k++)
        blocked = before.cells[g[k].y][g[k].x + dx].color != BLACK;
    // The expected piece is the old one shifted by dx when the way is free, and unchanged when
    // blocked.
    state expect = before;
    if (!blocked)
        for (auto& b : expect.piece)
            b.x += dx;
    else
        st.refusedmoves++;
    if (!samepiece(expect, after))
        return fail(blocked ? "a blocked move moved the piece"
                            : "a free move did not move the piece by one column",
                    before, after);
    return true;
}

bool fuzzer::checkshift(int from, const state& before, const state& after)
{
    if (!sameboard(before, after))
        return fail("a colour cycle changed the board", before, after);
    for (int k = 0; k < 3; k++) {
        // Block k must take the colour of block (k + from) mod 3 and keep its own place. With from
        // 1 (shiftup), blocks 0, 1, 2 take the old colours of 1, 2, 0; with from 2 (shiftdown),
        // those of 2, 0, 1.
        const gameblock& was = before.piece[(k + from) % 3];
        const gameblock& now = after.piece[k];
        if (!sameblock(was, now) || now.x != before.piece[k].x || now.y != before.piece[k].y)
            return fail(
                "a colour cycle did not rotate the colours one place and keep the positions",
                before, after);
    }
    return true;
}

// One movedown, reached from input or from the gravity timer: a fall, a lock
// with the next piece, or a game over, decided by the state before it.
bool fuzzer::checkdown(const state& before, const state& after, const std::string& printed)
{
    const gameblock* g = before.piece;
    // Block 2 is the lowest, so the piece is at the bottom when it sits in row 16.
    const bool atbottom = g[2].y > 15;
    // Only looked up when the piece is not at the bottom, so row g[2].y + 1 stays at most 16.
    const bool below = !atbottom && before.cells[g[2].y + 1][g[2].x].color != BLACK;
    if (!atbottom && !below) {
        st.falls++;
        state expect = before;
        for (auto& b : expect.piece)
            b.y++;
        if (!sameboard(before, after) || !samepiece(expect, after) || !printed.empty())
            return fail("a free piece did not fall one row and only that", before, after);
        return true;
    }
    // Blocked from below while the lowest block is still in rows 0 to 2, the rows where a new
    // piece enters, counts as game over. At the bottom row this case cannot arise, since row 16 is
    // not below 3.
    if (below && g[2].y < 3) {
        st.gameovers++;
        // The exact text expected, using the score from before the operation. Example: a score of
        // 12 gives "game over", a newline, "your score: 12" and a newline.
        const std::string line = "game over\nyour score: " + std::to_string(before.points) + "\n";
        if (printed != line)
            return fail("a game over printed \"" + printed + "\" instead of \"" + line + "\"",
                        before, after);
        if (!emptyboard(after))
            return fail("a game over left blocks on the board", before, after);
        if (!samepiece(before, after))
            return fail("a game over changed the piece", before, after);
        return true;
    }
    // Every other stop locks: the piece at row 16, or blocked below with its lowest block at row 3
    // or lower.
    st.locks++;
    if (!printed.empty())
        return fail("a lock that does not end the game printed \"" + printed + "\"", before, after);
    state expect = before;
    // The board must gain exactly the piece's three blocks, colours and components alike, at the
    // piece's old cells; every other cell must be left as it was.
    for (int k = 0; k < 3; k++)
        expect.cells[g[k].y][g[k].x] = static_cast<const block&>(g[k]);
    if (!sameboard(expect, after))
        return fail("the lock did not write exactly the piece's three blocks into the board",
                    before, after);
    // Only the position of the new piece is checked here; its colours are left to checkalways.
    for (int k = 0; k < 3; k++)
        if (after.piece[k].x != 3 || after.piece[k].y != k)
            return fail("the next piece did not enter at column 3, rows 0 to 2", before, after);
    return true;
}

bool fuzzer::checkrelease(const state& before, const state& after)
{
    // Releasing a piece never touches the board, even when the old piece was still falling.
    if (!sameboard(before, after))
        return fail("releaseblock changed the board", before, after);
    for (int k = 0; k < 3; k++)
        if (after.piece[k].x != 3 || after.piece[k].y != k)
            return fail("releaseblock did not place the piece at column 3, rows 0 to 2", before,
                        after);
    return true;
}

// procblocks: one line cleared and scored, or one settling step, or nothing.
bool fuzzer::checkresolve(const state& before, const state& after)
{
    if (!samepiece(before, after))
        return fail("procblocks changed the falling piece", before, after);
    // 5 points for a straight line of three, 7 for a straight line of four, 10 for a diagonal of
    // three; any other gain fails.
    const int gained = after.points - before.points;
    if (gained != 0) {
        if (gained != 5 && gained != 7 && gained != 10)
            return fail("the score grew by " + std::to_string(gained) + ", not 5, 7 or 10", before,
                        after);
        // The cleared cells: each must have held the line's colour and be
        // emptied; every other cell must stay exactly as it was.
        std::vector<std::pair<int, int>> gone;
        for (int row = 0; row < 17; row++)
            for (int col = 0; col < 8; col++) {
                const block& was = before.cells[row][col];
                const block& now = after.cells[row][col];
                if (sameblock(was, now))
                    continue;
                // A cleared cell must have held a block and now be BLACK. Any other change, such
                // as a block moved or a colour altered, fails here.
                if (was.color == BLACK || now.color != BLACK)
                    return fail("a line step moved or filled a cell", before, after);
                gone.emplace_back(row, col);
            }
        // Only the 7-point line is four cells long.
        const size_t want = gained == 7 ? 4 : 3;
        if (gone.size() != want)
            return fail(std::to_string(gone.size()) + " cells cleared for " +
                            std::to_string(gained) + " points",
                        before, after);
        // Cells come in row-major order, so the step between neighbours is
        // the direction of the line (the up-and-right diagonal shows as down-left).
        const int dr = gone[1].first - gone[0].first, dc = gone[1].second - gone[0].second;
        const COLOR c = before.cells[gone[0].first][gone[0].second].color;
        for (size_t k = 1; k < gone.size(); k++)
            if (gone[k].first - gone[k - 1].first != dr ||
                gone[k].second - gone[k - 1].second != dc ||
                before.cells[gone[k].first][gone[k].second].color != c)
                return fail("the cleared cells are not one line of one colour", before, after);
        // In row-major order a horizontal line steps (0, 1) and a vertical line (1, 0). A diagonal
        // steps (1, 1), or (1, -1) for the up-and-right one. Example: (10,4), (11,3), (12,2) gives
        // dr 1, dc -1.
        const bool straight = (dr == 0 && dc == 1) || (dr == 1 && dc == 0);
        const bool diagonal = dr == 1 && (dc == 1 || dc == -1);
        if (gained == 10 ? !diagonal : !straight)
            return fail("a line of this shape scored " + std::to_string(gained), before, after);
        // Example: a vertical line of four scores 7 with dr 1, so the index is 2 + 1 = 3,
        // "vertical 4".
        st.lines[gained == 10 ? 4 : (dr == 1 ? 2 : 0) + (gained == 7 ? 1 : 0)]++;
        return true;
    }
    // With no score, the board before must hold no line of three anywhere, or procblocks missed
    // one.
    if (hasline(before))
        return fail("procblocks left a line of three standing and did not score", before, after);
    // Settling: each column keeps its blocks, their colours and their order;
    // blocks only go down, and a step that moves nothing leaves none hanging.
    for (int col = 0; col < 8; col++) {
        std::vector<int> rowsbefore, rowsafter;
        std::vector<const block*> blocksbefore, blocksafter;
        for (int row = 0; row < 17; row++) {
            if (before.cells[row][col].color != BLACK) {
                rowsbefore.push_back(row);
                blocksbefore.push_back(&before.cells[row][col]);
            }
            if (after.cells[row][col].color != BLACK) {
                rowsafter.push_back(row);
                blocksafter.push_back(&after.cells[row][col]);
            }
        }
        // Blocks are compared column by column in top-to-bottom order, so the k-th block before
        // and the k-th block after are the same block.
        if (rowsbefore.size() != rowsafter.size())
            return fail("settling changed the number of blocks in column " + std::to_string(col),
                        before, after);
        for (size_t k = 0; k < rowsbefore.size(); k++) {
            if (!sameblock(*blocksbefore[k], *blocksafter[k]))
                return fail("settling changed the colours or their order in column " +
                                std::to_string(col),
                            before, after);
            // A block may stay or move down but never rise; moving sideways would already have
            // changed a column's count.
            if (rowsafter[k] < rowsbefore[k])
                return fail("settling moved a block up in column " + std::to_string(col), before,
                            after);
        }
    }
    // An unchanged board is only allowed when no block sits directly over an empty cell. Rows 0 to
    // 15 are scanned, since row 16 has nothing below it.
    if (sameboard(before, after)) {
        st.idle++;
        for (int row = 0; row < 16; row++)
            for (int col = 0; col < 8; col++)
                if (before.cells[row][col].color != BLACK &&
                    before.cells[row + 1][col].color == BLACK)
                    return fail("a block hangs over an empty cell and procblocks did nothing",
                                before, after);
    } else {
        st.settles++;
    }
    return true;
}

bool fuzzer::run(long nops)
{
    // The game's printed output goes to this temporary file so newoutput can read back what each
    // operation printed.
    captured = tmpfile();
    if (!captured) {
        fprintf(out, "colv-fuzz: cannot make a file for the game's output\n");
        return false;
    }
    // Flushed before the swap so anything already buffered goes to the old standard output, not
    // into the capture.
    fflush(stdout);
    // From here on, descriptor 1 and the capture file share one open file, so the game's writes
    // land at the file's end.
    if (dup2(fileno(captured), STDOUT_FILENO) < 0) {
        fprintf(out, "colv-fuzz: cannot capture standard output\n");
        return false;
    }

    // As the program starts: the first piece before anything else.
    fake::reset();
    // The clock and a fresh rand script are set before the first piece, as at program start, and
    // the piece is checked against itself.
    fake::settime(now);
    scriptrand();
    releaseblock();
    {
        const state s = take();
        if (!checkalways(s, s))
            return false;
    }

    int total = 0;
    // The weights sum to 100.
    for (int w : opweight)
        total += w;

    for (index = 0; index < nops; index++) {
        int pick = rng.below(total);
        int o = 0;
        // Walks the weights until pick falls inside one. Example: 25 passes 10 and 10, leaving 5,
        // which equals shiftup's weight of 5, so it moves on and stops on SHIFTDOWN with 0 left.
        while (pick >= opweight[o])
            pick -= opweight[o++];
        current = static_cast<op>(o);
        st.ops[current]++;

        bool expectstep = false;
        if (current == CHECKFORMOVEDOWN) {
            // Mostly the next second or the same one; now and then a jump
            // forward or a clock set back.
            const int roll = rng.below(20);
            // Rolls 0 to 8 step one second, 9 to 14 keep the same second, 15 and 16 jump 2 to 6
            // seconds, and 17 to 19 set the clock back 1 to 3 seconds.
            const time_t delta = roll < 9    ? 1
                                 : roll < 15 ? 0
                                 : roll < 17 ? 2 + rng.below(5)
                                             : -1 - rng.below(3);
            if (delta < 0)
                st.clockback++;
            now += delta;
            fake::settime(now);
            // The first timer check only starts it. After that a step is expected only when the
            // clock is past the last step; a clock set back changes nothing until it passes
            // laststep again. Example: laststep 100, then 99 and 100 give no step, 101 gives one.
            if (!timerstarted) {
                timerstarted = true;
                laststep = now;
            } else if (laststep < now) {
                expectstep = true;
                laststep = now;
            }
        }
        scriptrand();
        // Counters read around the single operation show how often it read the clock and called
        // rand.
        const int timebefore = fake::timecalls();
        const int randbefore = fake::randcalls();
        const state before = take();

        switch (current) {
        case MOVELEFT:
            moveleft();
            break;
        case MOVERIGHT:
            moveright();
            break;
        case SHIFTUP:
            shiftup();
            break;
        case SHIFTDOWN:
            shiftdown();
            break;
        case MOVEDOWN:
            movedown();
            break;
        case RELEASEBLOCK:
            releaseblock();
            break;
        case PROCBLOCKS:
            procblocks();
            break;
        case CHECKFORMOVEDOWN:
            checkformovedown();
            break;
        case NOPS:
            break;
        }

        const state after = take();
        // Read right after the operation, so the text belongs to this operation alone.
        const std::string printed = newoutput();
        const int timeused = fake::timecalls() - timebefore;
        const int randused = fake::randcalls() - randbefore;

        if (!checkalways(before, after))
            return false;
        // Only the gravity timer may read the clock.
        if (timeused != 0 && current != CHECKFORMOVEDOWN)
            return fail(std::string(opname[current]) + " read the clock", before, after);
        // Pieces are drawn three values at a time, so any other count means a part-drawn piece.
        // More than three means at least one redraw.
        if (randused % 3 != 0)
            return fail("rand() called " + std::to_string(randused) + " times, not whole pieces",
                        before, after);
        if (randused > 3)
            st.redraws++;
        // Only a movedown, directly or through the timer, may print, and then only for a game
        // over.
        if (!printed.empty() && current != MOVEDOWN && current != CHECKFORMOVEDOWN)
            return fail(std::string(opname[current]) + " printed \"" + printed + "\"", before,
                        after);

        bool ok = true;
        switch (current) {
        case MOVELEFT:
            ok = checkmove(-1, before, after);
            break;
        case MOVERIGHT:
            ok = checkmove(1, before, after);
            break;
        case SHIFTUP:
            ok = checkshift(1, before, after);
            break;
        case SHIFTDOWN:
            ok = checkshift(2, before, after);
            break;
        case MOVEDOWN:
            ok = checkdown(before, after, printed);
            break;
        case RELEASEBLOCK:
            ok = checkrelease(before, after);
            break;
        case PROCBLOCKS:
            ok = checkresolve(before, after);
            break;
        case CHECKFORMOVEDOWN:
            if (expectstep) {
                st.gravitysteps++;
                ok = checkdown(before, after, printed);
            } else if (!sameboard(before, after) || !samepiece(before, after) || !printed.empty()) {
                ok = fail(
                    "the gravity timer stepped although the clock had not passed its last step",
                    before, after);
            }
            break;
        case NOPS:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool parsenumber(const char* text, uint64_t& value)
{
    char* end = nullptr;
    errno = 0;
    value = strtoull(text, &end, 10);
    // Rejects overflow (ERANGE), an empty number, trailing characters and a leading minus, which
    // strtoull would otherwise accept by wrapping the value.
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

int usage(FILE* out)
{
    fprintf(out, "usage: colv-fuzz [--seed N] [--ops M] [--require-coverage]\n");
    // Exit status 2 marks bad arguments, apart from 1 for a failed run.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Results go to the real standard output; the game's own output is
    // captured, so keep a handle on the terminal before taking fd 1 over.
    const int realfd = dup(STDOUT_FILENO);
    // fdopen on the duplicate keeps a stream to the original standard output that the later dup2
    // in run does not affect.
    FILE* out = realfd >= 0 ? fdopen(realfd, "w") : nullptr;
    if (!out)
        return 2;

    // Without --seed the seed comes from std::random_device; it is printed below, so the run can
    // still be replayed.
    uint64_t seed = std::random_device{}();
    uint64_t nops = 100000;
    bool requirecoverage = false;
    for (int a = 1; a < argc; a++) {
        // A flag given as the last argument, with no value after it, falls to usage.
        if (!strcmp(argv[a], "--seed") && a + 1 < argc) {
            if (!parsenumber(argv[++a], seed))
                return usage(out);
        } else if (!strcmp(argv[a], "--ops") && a + 1 < argc) {
            if (!parsenumber(argv[++a], nops))
                return usage(out);
        } else if (!strcmp(argv[a], "--require-coverage")) {
            requirecoverage = true;
        } else {
            return usage(out);
        }
    }

    // Printed before running, so the replay command is out even if the run crashes.
    fprintf(out, "colv-fuzz --seed %" PRIu64 " --ops %" PRIu64 "\n", seed, nops);
    fflush(out);

    fuzzer f(seed, out);
    const bool passed = f.run(static_cast<long>(nops));
    // The counts are printed whether the run passed or failed.
    const stats& s = f.counts();
    fprintf(out, "operations:");
    for (int o = 0; o < NOPS; o++)
        fprintf(out, " %s %ld", opname[o], s.ops[o]);
    fprintf(out,
            "\nmovedown outcomes: %ld falls, %ld locks, %ld game overs; gravity steps %ld; clock "
            "set back %ld times\n",
            s.falls, s.locks, s.gameovers, s.gravitysteps, s.clockback);
    fprintf(out, "procblocks: %ld settling steps, %ld idle;", s.settles, s.idle);
    for (int k = 0; k < 5; k++)
        fprintf(out, " %s %ld", linename[k], s.lines[k]);
    fprintf(out, "\nsideways moves refused %ld; pieces redrawn for three equal colours %ld\n",
            s.refusedmoves, s.redraws);

    if (!passed) {
        fprintf(out, "FAILED\n");
        return 1;
    }
    if (requirecoverage) {
        // A run that never reaches a kind of event checks nothing about it:
        // say so rather than pass quietly.
        std::string missing;
        for (int k = 0; k < 5; k++)
            if (s.lines[k] == 0)
                missing += std::string(" ") + linename[k] + " line;";
        if (s.gameovers == 0)
            missing += " game over;";
        if (s.settles == 0)
            missing += " settling;";
        if (s.refusedmoves == 0)
            missing += " refused move;";
        if (s.redraws == 0)
            missing += " redrawn piece;";
        // Both a gravity step and a clock set back must have occurred; the check counts them
        // separately.
        if (s.gravitysteps == 0 || s.clockback == 0)
            missing += " gravity step with the clock set back;";
        if (!missing.empty()) {
            fprintf(out, "FAILED: the run never reached:%s\n", missing.c_str());
            return 1;
        }
    }
    fprintf(out, "passed\n");
    return 0;
}
