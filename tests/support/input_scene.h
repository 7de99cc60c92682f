// The scene every key and pad button is tried on, and what each operation leaves of it.
#pragma once

#include "game/game.h"
#include "tests/game/board_fixture.h"
#include "tests/support/fake_libc.h"

namespace inputscene {

// A piece red over green over blue in column 3, rows 5 to 7, free to go left,
// right and down, over a few blocks, with a score and a turned view: every
// operation leaves it in a different state (see ScenesTellTheOperationsApart).
inline void setscene()
{
    fixture::resetgame();
    fixture::setboard(fixture::bottom({
        "..W.....",
        "..R.....",
        "..Y..B..",
        "GBRWGBR.",
    }));
    fixture::setpiece(RED, GREEN, BLUE, 3, 5);
    score = 40;
    rquad = 10.0f;
    r_quad = -20.0f;
    // A spawned piece would be white, red, gray.
    fake::setrand({3, 0, 4});
}

// What a row of a key or button table does, named after the game operation.
enum class Effect {
    nothing,
    shiftup,
    shiftdown,
    moveleft,
    moveright,
    movedown,
    releaseblock,
    rquadup,
    rquaddown,
    r_quadup,
    r_quaddown
};

inline const Effect alleffects[] = {
    Effect::nothing,   Effect::shiftup,  Effect::shiftdown,    Effect::moveleft,
    Effect::moveright, Effect::movedown, Effect::releaseblock, Effect::rquadup,
    Effect::rquaddown, Effect::r_quadup, Effect::r_quaddown,
};

inline const char* name(Effect e)
{
    switch (e) {
    case Effect::nothing:
        return "nothing";
    case Effect::shiftup:
        return "shiftup";
    case Effect::shiftdown:
        return "shiftdown";
    case Effect::moveleft:
        return "moveleft";
    case Effect::moveright:
        return "moveright";
    case Effect::movedown:
        return "movedown";
    case Effect::releaseblock:
        return "releaseblock";
    case Effect::rquadup:
        return "rquad + 0.5";
    case Effect::rquaddown:
        return "rquad - 0.5";
    case Effect::r_quadup:
        return "r_quad + 0.5";
    case Effect::r_quaddown:
        return "r_quad - 0.5";
    }
    return "?";
}

// The scene as the operation must leave it, set by hand rather than by
// calling the game.
inline fixture::State expected(Effect e)
{
    setscene();
    switch (e) {
    case Effect::nothing:
        break;
    case Effect::shiftup:
        fixture::setpiece(GREEN, BLUE, RED, 3, 5);
        break;
    case Effect::shiftdown:
        fixture::setpiece(BLUE, RED, GREEN, 3, 5);
        break;
    case Effect::moveleft:
        fixture::setpiece(RED, GREEN, BLUE, 2, 5);
        break;
    case Effect::moveright:
        fixture::setpiece(RED, GREEN, BLUE, 4, 5);
        break;
    case Effect::movedown:
        fixture::setpiece(RED, GREEN, BLUE, 3, 6);
        break;
    case Effect::releaseblock:
        fixture::setpiece(WHITE, RED, GRAY, 3, 0);
        break;
    case Effect::rquadup:
        rquad = 10.5f;
        break;
    case Effect::rquaddown:
        rquad = 9.5f;
        break;
    case Effect::r_quadup:
        r_quad = -19.5f;
        break;
    case Effect::r_quaddown:
        r_quad = -20.5f;
        break;
    }
    return fixture::snapshot();
}

} // namespace inputscene
