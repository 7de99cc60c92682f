// The desktop keys: each key's effect on the game, keys that must do nothing, and Escape.
#include "input/input.h"
#include "tests/desktop/scene.h"

#include <GL/glut.h>
#include <gmock/gmock.h>

#include <climits>
#include <cstdio>
#include <set>
#include <unistd.h>

namespace {

using scene::setboard;
using scene::setpiece;

// Everything a key may touch, to compare before and after as a whole.
struct State {
    // Rows by columns, 17 by 8, the same bounds snapshot and expectsame walk; row 16 is the last
    // line of the picture in setscene and sits on the floor.
    COLOR board[17][8];
    COLOR piece[3];
    // Column and row of each piece block, index 0 being the top block.
    int px[3], py[3];
    int score;
    // Compared exactly: the view keys step by 0.5, which float holds without rounding, so sums
    // such as 10.0 + 0.5 stay exact.
    float rquad, r_quad;
};

// Copies the game's globals (tiles, gblock, score and both angles) into one State.
State snapshot()
{
    State s{};
    for (int r = 0; r < 17; r++)
        for (int c = 0; c < 8; c++)
            s.board[r][c] = tiles[r][c].color;
    for (int k = 0; k < 3; k++) {
        s.piece[k] = gblock[k].color;
        s.px[k] = gblock[k].x;
        s.py[k] = gblock[k].y;
    }
    s.score = score;
    s.rquad = rquad;
    s.r_quad = r_quad;
    return s;
}

// Checks field by field with EXPECT rather than ASSERT, so one failing key reports every cell and
// piece block that differs, each labelled.
void expectsame(const State& a, const State& b)
{
    for (int r = 0; r < 17; r++)
        for (int c = 0; c < 8; c++)
            EXPECT_EQ(a.board[r][c], b.board[r][c]) << "cell " << r << "," << c;
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(a.piece[k], b.piece[k]) << "piece colour " << k;
        EXPECT_EQ(a.px[k], b.px[k]) << "piece column " << k;
        EXPECT_EQ(a.py[k], b.py[k]) << "piece row " << k;
    }
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.rquad, b.rquad);
    EXPECT_EQ(a.r_quad, b.r_quad);
}

// A piece red over green over blue in column 3, rows 5-7, free to move every
// way, over a board with a few blocks, a score and turned view.
void setscene()
{
    // Resetting first keeps anything a previous case changed from leaking into this one.
    scene::resetgame();
    setboard({
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "..W.....",
        "..R.....",
        "..Y..B..",
        "GBRWGBR.",
    });
    // Column 3 with its top at row 5, so the blocks sit at rows 5, 6 and 7 with empty cells on
    // every side.
    setpiece(RED, GREEN, BLUE, 3, 5);
    score = 40;
    rquad = 10.0f;
    r_quad = -20.0f;
    // Should a key spawn a piece, it will be white, red, gray.
    fake::setrand({3, 0, 4});
}

// Each value names one change that expected applies to the setscene snapshot.
enum class Effect {
    nothing,
    cycleup,
    cycledown,
    rquadup,
    rquaddown,
    r_quadup,
    r_quaddown,
    left,
    right,
    down,
    spawn
};

// What each effect does to the scene above.
State expected(Effect e)
{
    // expected builds the scene itself, so a caller must call setscene again afterwards; that also
    // re-arms the fake random sequence that this snapshot left untouched.
    setscene();
    State s = snapshot();
    switch (e) {
    case Effect::nothing:
        break;
    case Effect::cycleup:
        // Each block takes the colour of the one below it, and the bottom block takes the top's:
        // red, green, blue becomes green, blue, red.
        s.piece[0] = GREEN, s.piece[1] = BLUE, s.piece[2] = RED;
        break;
    case Effect::cycledown:
        // The reverse turn: each block takes the colour above it, and the top block takes the
        // bottom's.
        s.piece[0] = BLUE, s.piece[1] = RED, s.piece[2] = GREEN;
        break;
    case Effect::rquadup:
        // One press moves an angle by 0.5: 10.0 becomes 10.5.
        s.rquad = 10.5f;
        break;
    case Effect::rquaddown:
        s.rquad = 9.5f;
        break;
    case Effect::r_quadup:
        s.r_quad = -19.5f;
        break;
    case Effect::r_quaddown:
        s.r_quad = -20.5f;
        break;
    case Effect::left:
        // All three blocks share one column, so a step left takes every px from 3 to 2.
        s.px[0] = s.px[1] = s.px[2] = 2;
        break;
    case Effect::right:
        s.px[0] = s.px[1] = s.px[2] = 4;
        break;
    case Effect::down:
        // Rows 5, 6 and 7 become 6, 7 and 8.
        s.py[0] = 6, s.py[1] = 7, s.py[2] = 8;
        break;
    case Effect::spawn:
        // px is left at 3, which is also the column a new piece enters, so this case cannot tell
        // the spawn's column apart from the old one.
        s.piece[0] = WHITE, s.piece[1] = RED, s.piece[2] = GRAY;
        s.py[0] = 0, s.py[1] = 1, s.py[2] = 2;
        break;
    }
    return s;
}

// The mouse position GLUT passes along must never matter.
const std::pair<int, int> mice[] = {{0, 0}, {479, 271}, {-5, 9999}, {INT_MIN, INT_MAX}, {240, 136}};

struct KeyCase {
    const char* what;
    unsigned char key;
    Effect effect;
};

// Letters count in one case only: 'A' and 'd' act while 'a' and 'D' do nothing.
const KeyCase keycases[] = {
    {"A cycles up", 'A', Effect::cycleup},          {"x cycles up", 'x', Effect::cycleup},
    {"S cycles down", 'S', Effect::cycledown},      {"d cycles down", 'd', Effect::cycledown},
    {"l raises rquad", 'l', Effect::rquadup},       {"r lowers rquad", 'r', Effect::rquaddown},
    {"s raises r_quad", 's', Effect::r_quadup},     {"o lowers r_quad", 'o', Effect::r_quaddown},
    {"a does nothing", 'a', Effect::nothing},       {"D does nothing", 'D', Effect::nothing},
    {"L does nothing", 'L', Effect::nothing},       {"O does nothing", 'O', Effect::nothing},
    {"R does nothing", 'R', Effect::nothing},       {"X does nothing", 'X', Effect::nothing},
    {"0 does nothing", '0', Effect::nothing},       {"5 does nothing", '5', Effect::nothing},
    {"9 does nothing", '9', Effect::nothing},       {"space does nothing", ' ', Effect::nothing},
    {"return does nothing", '\r', Effect::nothing}, {"NUL does nothing", 0, Effect::nothing},
    {"DEL does nothing", 127, Effect::nothing},     {"0xFF does nothing", 255, Effect::nothing},
};

struct SpecialCase {
    const char* what;
    int key;
    Effect effect;
};

// Special codes and characters share numbers: 'd' is 100, GLUT_KEY_LEFT, so it steps left, and 'l'
// is 108, GLUT_KEY_INSERT, so it does nothing.
const SpecialCase specialcases[] = {
    {"left arrow", GLUT_KEY_LEFT, Effect::left},
    {"right arrow", GLUT_KEY_RIGHT, Effect::right},
    {"down arrow", GLUT_KEY_DOWN, Effect::down},
    {"up arrow", GLUT_KEY_UP, Effect::spawn},
    {"F1", GLUT_KEY_F1, Effect::nothing},
    {"F12", GLUT_KEY_F12, Effect::nothing},
    {"Page Up", GLUT_KEY_PAGE_UP, Effect::nothing},
    {"Page Down", GLUT_KEY_PAGE_DOWN, Effect::nothing},
    {"Home", GLUT_KEY_HOME, Effect::nothing},
    {"End", GLUT_KEY_END, Effect::nothing},
    {"Insert", GLUT_KEY_INSERT, Effect::nothing},
    {"the letter d's code as a special key", 'd', Effect::left},
    {"the letter l's code as a special key", 'l', Effect::nothing},
    {"Escape's code as a special key", 27, Effect::nothing},
};

TEST(Keyboard, EachKeyHasItsEffectWhereverTheMouseIs)
{
    for (const KeyCase& k : keycases) {
        for (auto [mx, my] : mice) {
            SCOPED_TRACE(testing::Message() << k.what << ", mouse " << mx << "," << my);
            // The expected state is built first, because building it changes the scene that
            // setscene then restores.
            const State want = expected(k.effect);
            setscene();
            keydown(k.key, mx, my);
            expectsame(snapshot(), want);
        }
    }
}

TEST(Keyboard, EachSpecialKeyHasItsEffectWhereverTheMouseIs)
{
    for (const SpecialCase& k : specialcases) {
        for (auto [mx, my] : mice) {
            SCOPED_TRACE(testing::Message() << k.what << ", mouse " << mx << "," << my);
            const State want = expected(k.effect);
            setscene();
            specialkey(k.key, mx, my);
            expectsame(snapshot(), want);
        }
    }
}

TEST(Keyboard, EveryUnlistedCharacterDoesNothing)
{
    // Escape (27) is left out because it ends the process; the death test below covers it.
    const std::set<int> listed = {27, 'A', 'S', 'd', 'l', 'o', 'r', 's', 'x'};
    const State want = expected(Effect::nothing);
    // Every byte value, 0 to 255, passes through keydown as an unsigned char.
    for (int key = 0; key < 256; key++) {
        if (listed.count(key))
            continue;
        SCOPED_TRACE(key);
        setscene();
        keydown(static_cast<unsigned char>(key), 1, 1);
        expectsame(snapshot(), want);
    }
}

TEST(Keyboard, EveryOtherSpecialCodeDoesNothing)
{
    const State want = expected(Effect::nothing);
    // Runs from -1 through 0x1FF and skips 100 to 103, GLUT's four arrow codes.
    for (int key = -1; key < 0x200; key++) {
        if (key >= GLUT_KEY_LEFT && key <= GLUT_KEY_DOWN)
            continue;
        SCOPED_TRACE(key);
        setscene();
        specialkey(key, 1, 1);
        expectsame(snapshot(), want);
    }
}

TEST(Keyboard, KeyReleaseDoesNothing)
{
    const State want = expected(Effect::nothing);
    // 100 to 103 are the arrow codes read as characters; on release, neither they nor Escape
    // change anything.
    for (int key : {27, int('A'), int('x'), int('l'), int('o'), int('a'), 100, 101, 102, 103}) {
        SCOPED_TRACE(key);
        setscene();
        keyup(static_cast<unsigned char>(key), 3, 4);
        expectsame(snapshot(), want);
    }
}

TEST(Keyboard, ViewTurnsAddUpWithoutWrapping)
{
    scene::resetgame();
    // 720 presses of 0.5 come to exactly 360, which stays 360 rather than wrapping to 0.
    for (int n = 0; n < 720; n++)
        keydown('l', 0, 0);
    EXPECT_EQ(rquad, 360.0f);
    keydown('r', 0, 0);
    keydown('l', 0, 0);
    EXPECT_EQ(rquad, 360.0f);

    scene::resetgame();
    // After the reset, 'o' takes r_quad from 0 to -0.5 and two presses of 's' bring it to 0.5,
    // while rquad stays 0.
    keydown('o', 0, 0);
    EXPECT_EQ(r_quad, -0.5f);
    keydown('s', 0, 0);
    keydown('s', 0, 0);
    EXPECT_EQ(r_quad, 0.5f);
    EXPECT_EQ(rquad, 0.0f);
}

TEST(Keyboard, UpArrowReplacesThePieceAndLeavesBoardAndScore)
{
    setscene();
    // The old piece sits away from the spawn point, at column 6, rows 12 to 14, so the new one's
    // position shows.
    setpiece(GRAY, GRAY, BLUE, 6, 12);
    const State before = snapshot();
    fake::setrand({2, 2, 2, 1, 1, 0}); // all blue is redrawn; green, green, red stays
    specialkey(GLUT_KEY_UP, 0, 0);
    // Starting from before means only the piece's fields may differ; board and score must match.
    State want = before;
    const COLOR spawned[] = {GREEN, GREEN, RED};
    for (int k = 0; k < 3; k++) {
        want.piece[k] = spawned[k];
        want.px[k] = 3;
        want.py[k] = k;
    }
    expectsame(snapshot(), want);
}

TEST(Keyboard, DownArrowOnARestingPieceLocksIt)
{
    struct Case {
        const char* what;
        int col, toprow;
    };
    // Column 7 from row 14 fills rows 14 to 16 above the floor; column 2 from row 10 ends at row
    // 12, just above the white block at row 13.
    const Case cases[] = {{"on the floor", 7, 14}, {"on a block", 2, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setscene();
        setpiece(RED, GREEN, BLUE, k.col, k.toprow);
        specialkey(GLUT_KEY_DOWN, 0, 0);
        EXPECT_EQ(tiles[k.toprow][k.col].color, RED);
        EXPECT_EQ(tiles[k.toprow + 1][k.col].color, GREEN);
        EXPECT_EQ(tiles[k.toprow + 2][k.col].color, BLUE);
        // The next piece (white, red, gray) enters at the top of column 3.
        EXPECT_EQ(gblock[0].color, WHITE);
        EXPECT_EQ(gblock[0].x, 3);
        EXPECT_EQ(gblock[0].y, 0);
        EXPECT_EQ(score, 40);
    }
}

TEST(Keyboard, SidewaysArrowsStopAtWallsAndBlocks)
{
    struct Case {
        const char* what;
        int key, col, toprow;
    };
    // Column 3 from row 11 reaches row 13, beside the white block at column 2; column 4 from row
    // 13 reaches row 15, beside the blue block at column 5.
    const Case cases[] = {
        {"left at the left wall", GLUT_KEY_LEFT, 0, 3},
        {"right at the right wall", GLUT_KEY_RIGHT, 7, 3},
        {"left into the white block", GLUT_KEY_LEFT, 3, 11},
        {"right into the blue block", GLUT_KEY_RIGHT, 4, 13},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setscene();
        setpiece(RED, GREEN, BLUE, k.col, k.toprow);
        const State before = snapshot();
        specialkey(k.key, 0, 0);
        expectsame(snapshot(), before);
    }
}

using KeyboardDeathTest = ::testing::Test;

TEST_F(KeyboardDeathTest, EscapeExitsWithStatusZeroAndPrintsNothing)
{
    // Standard output joins standard error in the child, so the matcher sees
    // anything either would print; what the parent had buffered goes first.
    auto escape = [](int toprow) {
        setscene();
        // Rows 0 and 9 show that Escape exits wherever the piece is.
        setpiece(RED, GREEN, BLUE, 3, toprow);
        fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        // The mouse position is arbitrary; the child must exit with status 0 and nothing on either
        // stream.
        keydown(27, 17, 23);
    };
    EXPECT_EXIT(escape(0), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    EXPECT_EXIT(escape(9), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
}

} // namespace
