// Tests of the board and piece model: start state, colours and spawning.
#include "game/game.h"
#include "tests/support/fake_libc.h"

#include <gtest/gtest.h>

// Must run before any test touches the state: checks what static initialisation left.
TEST(StaticInit, EmptyBoardAndAllZeroPiece)
{
    for (int row = 0; row < 17; row++)
        for (int col = 0; col < 8; col++) {
            const block& c = tiles[row][col];
            EXPECT_EQ(c.color, BLACK);
            EXPECT_EQ(c.r, 0.0f);
            EXPECT_EQ(c.g, 0.0f);
            EXPECT_EQ(c.b, 0.0f);
        }
    for (const gameblock& g : gblock) {
        EXPECT_EQ(g.color, BLACK);
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
    }
    EXPECT_EQ(score, 0);
    EXPECT_EQ(rquad, 0.0f);
    EXPECT_EQ(r_quad, 0.0f);
}

TEST(Releaseblock, RejectsOnlyThreeEqualColours)
{
    fake::reset();
    fake::setrand({0, 0, 0, 0, 0, 2});
    releaseblock();
    EXPECT_EQ(fake::randcalls(), 6);
    EXPECT_EQ(gblock[0].color, RED);
    EXPECT_EQ(gblock[1].color, RED);
    EXPECT_EQ(gblock[2].color, BLUE);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(gblock[k].x, 3);
        EXPECT_EQ(gblock[k].y, k);
    }
}
