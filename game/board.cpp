// The board and the piece: the shared globals, block colours and spawning.
#include "game/game.h"

#include <cstdlib>

block tiles[17][8];
gameblock gblock[3];
int score = 0;
float rquad = 0.0f;
float r_quad = 0.0f;
int wnd = 0;
int i = 0;
int z = 0;
int p = 0;

block::block() : r(0.0f), g(0.0f), b(0.0f), color(BLACK) {}

void block::copyblock(block* g_block)
{
    color = g_block->color;
    r = g_block->r;
    g = g_block->g;
    b = g_block->b;
}

void block::clear()
{
    color = BLACK;
    r = 0.0f;
    g = 0.0f;
    b = 0.0f;
}

gameblock::gameblock() : block(), x(0), y(0) {}

void gameblock::randcolor()
{
    // The draw order is not the enumeration's order: 0 is red, 3 is white.
    static const struct {
        COLOR color;
        float r, g, b;
    } draws[5] = {
        {RED, 1.0f, 0.0f, 0.0f},   {GREEN, 0.0f, 1.0f, 0.0f}, {BLUE, 0.0f, 0.0f, 1.0f},
        {WHITE, 1.0f, 1.0f, 1.0f}, {GRAY, 0.5f, 0.5f, 0.5f},
    };
    const int v = rand() % 5;
    color = draws[v].color;
    r = draws[v].r;
    g = draws[v].g;
    b = draws[v].b;
}

void clearboard()
{
    for (i = 0; i < 17; i++)
        for (z = 0; z < 8; z++)
            tiles[i][z].clear();
}

void releaseblock()
{
    // A piece of one colour would be a free line; two equal colours are fine.
    do {
        gblock[0].randcolor();
        gblock[1].randcolor();
        gblock[2].randcolor();
    } while (gblock[0].color == gblock[1].color && gblock[0].color == gblock[2].color);

    for (int k = 0; k < 3; k++) {
        gblock[k].x = 3;
        gblock[k].y = k;
    }
}
