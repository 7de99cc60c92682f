// The scene every key is tried on, a snapshot of all a key may change, and the game operations by name.
#pragma once

#include "game/game.h"
#include "tests/game/board_fixture.h"
#include "tests/support/fake_libc.h"

#include <gtest/gtest.h>

#include <string>

namespace keys {

// Everything a key or a button may touch, compared as text so a failure
// shows the whole board.
struct State {
    std::string board; // tiles and piece, in the fixture's letters
    int px[3], py[3];
    int score;
    float rquad, r_quad;
};

inline State snapshot()
{
    State s;
    s.board = fixture::drawn();
    for (int k = 0; k < 3; k++) {
        s.px[k] = gblock[k].x;
        s.py[k] = gblock[k].y;
    }
    s.score = score;
    s.rquad = rquad;
    s.r_quad = r_quad;
    return s;
}

inline bool operator==(const State& a, const State& b)
{
    for (int k = 0; k < 3; k++)
        if (a.px[k] != b.px[k] || a.py[k] != b.py[k])
            return false;
    return a.board == b.board && a.score == b.score && a.rquad == b.rquad && a.r_quad == b.r_quad;
}

inline std::ostream& operator<<(std::ostream& out, const State& s)
{
    return out << "\n"
               << s.board << "\npiece column " << s.px[0] << ", rows " << s.py[0] << "-" << s.py[2]
               << "; score " << s.score << "; rquad " << s.rquad << "; r_quad " << s.r_quad;
}

// A piece red over green over blue in column 3, rows 5 to 7, free to go left,
// right and down, over a few blocks, with a score and a turned view: every
// operation leaves it in a different state (see ScenesTellTheOperationsApart).
inline void setscene()
{
    fixture::resetgame();
    fixture::setboard({
        "........", "........", "........", "........", "........", "........",
        "........", "........", "........", "........", "........", "........",
        "........", "..W.....", "..R.....", "..Y..B..", "GBRWGBR.",
    });
    fixture::setpiece(RED, GREEN, BLUE, 3, 5);
    score = 40;
    rquad = 10.0f;
    r_quad = -20.0f;
    // A spawned piece would be white, red, gray.
    fake::setrand({3, 0, 4});
}

// What a row of a key or button table does, as the game operation it names.
enum class Effect { nothing, shiftup, shiftdown, moveleft, moveright, movedown, releaseblock, rquadup, rquaddown, r_quadup, r_quaddown };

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

inline void apply(Effect e)
{
    switch (e) {
    case Effect::nothing:
        break;
    case Effect::shiftup:
        shiftup();
        break;
    case Effect::shiftdown:
        shiftdown();
        break;
    case Effect::moveleft:
        moveleft();
        break;
    case Effect::moveright:
        moveright();
        break;
    case Effect::movedown:
        movedown();
        break;
    case Effect::releaseblock:
        releaseblock();
        break;
    case Effect::rquadup:
        rquad += 0.5f;
        break;
    case Effect::rquaddown:
        rquad -= 0.5f;
        break;
    case Effect::r_quadup:
        r_quad += 0.5f;
        break;
    case Effect::r_quaddown:
        r_quad -= 0.5f;
        break;
    }
}

// The scene after the operation a row names, called directly.
inline State expected(Effect e)
{
    setscene();
    apply(e);
    return snapshot();
}

inline const Effect alleffects[] = {Effect::nothing,   Effect::shiftup,      Effect::shiftdown, Effect::moveleft,
                                    Effect::moveright, Effect::movedown,     Effect::releaseblock, Effect::rquadup,
                                    Effect::rquaddown, Effect::r_quadup, Effect::r_quaddown};

} // namespace keys
