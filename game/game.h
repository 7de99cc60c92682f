// The game's shared state and rules: board, falling piece, score and view angles.
#pragma once

// Cell colours. BLACK is an empty cell; the values are fixed because matching
// and occupancy tests compare them directly.
enum COLOR : int { BLACK = 0, WHITE = 1, RED = 2, GREEN = 3, BLUE = 4, GRAY = 5 };

// One board cell: the drawing colour travels with the logical colour.
struct block {
    float r;
    float g;
    float b;
    COLOR color;

    block();
    void copyblock(block* g_block);
    void clear();
};

// One block of the falling piece: a cell plus its place on the board.
struct gameblock : block {
    int x; // column, 0..7
    int y; // row, 0..16 (0 at the top)

    gameblock();
    void randcolor();
};

// The globals keep their short names: they are main.o's exported symbols, which
// the module-record test checks by name.
extern block tiles[17][8];  // [row][column], row 0 at the top
extern gameblock gblock[3]; // 0 top, 1 middle, 2 bottom
extern int score;
extern float rquad;  // view turn about X, degrees
extern float r_quad; // view turn about Y, degrees
extern int wnd;
// Loop counters shared by the board-wide routines (rows, columns, piece
// blocks). Each user sets them before reading them.
extern int i;
extern int z;
extern int p;

void clearboard();
void releaseblock();

void moveleft();
void moveright();
void shiftup();
void shiftdown();
void movedown();
void checkformovedown();

void procblocks();
