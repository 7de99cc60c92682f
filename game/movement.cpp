// Moving the falling piece: sideways, colour cycles, the fall, the lock and the gravity timer.
#include "game/game.h"

#include <cstdio>
#include <ctime>

void moveleft()
{
    // The three blocks share one column, so the top block's column is the wall test.
    if (gblock[0].x < 1)
        return;
    for (int k = 0; k < 3; k++)
        if (tiles[gblock[k].y][gblock[k].x - 1].color != BLACK)
            return;
    for (int k = 0; k < 3; k++)
        gblock[k].x--;
}

void moveright()
{
    if (gblock[0].x > 6)
        return;
    for (int k = 0; k < 3; k++)
        if (tiles[gblock[k].y][gblock[k].x + 1].color != BLACK)
            return;
    for (int k = 0; k < 3; k++)
        gblock[k].x++;
}

void shiftup()
{
    gameblock g_block = gblock[0];
    gblock[0].copyblock(&gblock[1]);
    gblock[1].copyblock(&gblock[2]);
    gblock[2].copyblock(&g_block);
}

void shiftdown()
{
    gameblock g_block = gblock[0];
    gblock[0].copyblock(&gblock[2]);
    gblock[2].copyblock(&gblock[1]);
    gblock[1].copyblock(&g_block);
}

static void lockpiece()
{
    for (int k = 2; k >= 0; k--)
        tiles[gblock[k].y][gblock[k].x].copyblock(&gblock[k]);
}

static void gameover()
{
    clearboard();
    printf("game over\nyour score: %i\n", score);
    // The score line must survive the process being ended right after,
    // also when standard output is a pipe or a file.
    fflush(stdout);
}

void movedown()
{
    if (gblock[2].y > 15) {
        lockpiece();
        releaseblock();
        return;
    }
    if (tiles[gblock[2].y + 1][gblock[2].x].color == BLACK) {
        for (int k = 0; k < 3; k++)
            gblock[k].y++;
        return;
    }
    lockpiece();
    // A piece that locks where it entered (bottom block in row 2) has not
    // made a single step down: the well is full.
    if (gblock[2].y < 3) {
        gameover();
        return;
    }
    releaseblock();
}

void checkformovedown()
{
    time_t t = time(NULL);
    // Read after t, so the first call never steps.
    static time_t st_t = time(NULL);
    if (st_t < t) {
        movedown();
        st_t = t;
    }
}
