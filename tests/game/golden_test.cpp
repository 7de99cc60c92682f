// A long scripted game whose end state is written out literally, so the host and the console's
// processor are held to the same numbers.
#include "game/game.h"
#include "tests/support/board_text.h"
#include "tests/support/fake_libc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The script's own generator: fixed arithmetic on 32-bit unsigned values, so it
// yields the same numbers on every processor, unlike the C library's rand().
struct script {
    uint32_t x = 20240611u;
    uint32_t next()
    {
        x = x * 1664525u + 1013904223u;
        return x;
    }
    int draw()
    {
        return static_cast<int>(next() >> 1);
    }
};

// The board as 17 rows of letters, each ended by '\n'; a cell whose drawing
// colour is not its colour's shows as '?', so the comparison also covers r, g and b.
std::string drawnboard()
{
    return boardtext::drawntiles() + '\n';
}

int occupied()
{
    int n = 0;
    for (const auto& row : tiles)
        for (const block& c : row)
            n += c.color != BLACK;
    return n;
}

} // namespace

// Frames as the game runs them (input between frames, then gravity, then one
// step of matching), with a clock that ticks every fourth frame. Every kind of
// line, settling and game over happen along the way; the counts below pin
// down that they did, and the final board, piece and score pin down the rest.
TEST(Golden, LongScriptedGameEndsOnTheWrittenBoardAndScore)
{
    // The gravity timer keeps its second for the life of the process, across
    // tests and repeated runs; starting far beyond any second used before
    // makes its first step here come exactly one tick after `start`.
    static int runs = 0;
    const time_t start = 2000000000 + 10000 * runs++;
    fake::reset();
    fake::settime(start);
    checkformovedown(); // starts the timer, or takes one step: it now holds `start`
    clearboard();
    score = 0;

    script s;
    int lastrand = fake::randcalls();
    auto refill = [&] {
        // Twelve draws are four spawn attempts, more than one frame ever needs;
        // checked below, so what the fake does past its script never matters.
        fake::setrand({s.draw(), s.draw(), s.draw(), s.draw(), s.draw(), s.draw(), s.draw(),
                       s.draw(), s.draw(), s.draw(), s.draw(), s.draw()});
        lastrand = fake::randcalls();
    };
    refill();
    releaseblock();

    time_t now = start;
    int lines3 = 0, lines4 = 0, diagonals = 0, gameovers = 0;
    int scores[3] = {};
    for (int frame = 0; frame < 3900; frame++) {
        refill();
        const int before = occupied();
        switch (s.next() >> 28) {
        case 0:
        case 1:
            moveleft();
            break;
        case 2:
        case 3:
            moveright();
            break;
        case 4:
            shiftup();
            break;
        case 5:
            shiftdown();
            break;
        case 6:
        case 7:
            movedown();
            break;
        case 8:
            if (frame % 7 == 0)
                releaseblock();
            break;
        default:
            break;
        }
        if (frame % 4 == 3)
            fake::settime(++now);
        checkformovedown();
        // Only a game over empties a board outside the matching step.
        if (before > 0 && occupied() == 0)
            gameovers++;

        const int old = score;
        procblocks();
        switch (score - old) {
        case 0:
            break;
        case 5:
            lines3++;
            break;
        case 7:
            lines4++;
            break;
        case 10:
            diagonals++;
            break;
        default:
            ADD_FAILURE() << "frame " << frame << ": score grew by " << score - old;
        }
        ASSERT_LE(fake::randcalls() - lastrand, 12) << "frame " << frame << " outran its dice";
        if (frame % 1000 == 999)
            scores[frame / 1000] = score;
    }

    EXPECT_EQ(lines3, 13);
    EXPECT_EQ(lines4, 2);
    EXPECT_EQ(diagonals, 16);
    EXPECT_EQ(gameovers, 4);
    EXPECT_EQ(scores[0], 30);
    EXPECT_EQ(scores[1], 55);
    EXPECT_EQ(scores[2], 132);
    EXPECT_EQ(score, 239);
    EXPECT_EQ(drawnboard(), "........\n"
                            "........\n"
                            "........\n"
                            "........\n"
                            "........\n"
                            "........\n"
                            "........\n"
                            "...BY...\n"
                            "...YG.Y.\n"
                            ".W.GR.Y.\n"
                            ".Y.GW.R.\n"
                            ".B.BG.B.\n"
                            ".WGYW.B.\n"
                            ".RRYW.W.\n"
                            ".RBBY.BR\n"
                            "WBGWR.YW\n"
                            "YBWYB.GR\n");
    std::string piece;
    for (const gameblock& g : gblock)
        piece += boardtext::letter(g.color);
    EXPECT_EQ(piece, "GGB");
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(gblock[k].x, 3);
        EXPECT_EQ(gblock[k].y, 2 + k);
    }
}
