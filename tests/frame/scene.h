// The boxes a recorded frame drew, for the frame and renderer tests.
#pragma once

#include "game/game.h"
#include "tests/game/board_fixture.h"
#include "tests/support/fake_libc.h"
#include "tests/support/gl_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scene {

// A clean game (fixture::resetgame) and an empty call stream.
inline void resetall()
{
    fixture::resetgame();
    glrec::reset();
}

// A box's drawn colour, as read from its glColor3f calls.
struct Colour {
    float r, g, b;
};

// One box as the stream shows it: where the running translation put it, and
// the calls between its glBegin and glEnd.
struct Box {
    int row;
    int col;
    std::vector<glrec::Call> body;
    // The front face's colour: the third glColor3f of the box (top, bottom, front).
    Colour front() const
    {
        int seen = 0;
        for (const auto& c : body)
            if (c.name == "glColor3f" && ++seen == 3)
                return {float(c.args[0]), float(c.args[1]), float(c.args[2])};
        ADD_FAILURE() << "box without a front colour";
        return {-1, -1, -1};
    }
};

// Walks the last frame in the stream (from its last glLoadIdentity): sums the
// translations that follow the camera's, so each box gets the cell whose
// origin the running matrix stood at. The sums are of small whole numbers and
// stay exact.
inline std::vector<Box> boxes()
{
    const auto& calls = glrec::calls();
    size_t start = 0;
    for (size_t k = 0; k < calls.size(); k++)
        if (calls[k].name == "glLoadIdentity")
            start = k;
    std::vector<Box> out;
    bool camera = false;
    double tx = 0, ty = 0;
    Box* open = nullptr;
    for (size_t k = start; k < calls.size(); k++) {
        const auto& c = calls[k];
        if (open && c.name != "glEnd") {
            open->body.push_back(c);
            continue;
        }
        if (c.name == "glTranslatef") {
            if (!camera) {
                camera = true;
                continue;
            }
            tx += c.args[0];
            ty += c.args[1];
        } else if (c.name == "glBegin") {
            out.push_back(Box{int(ty / -2.0), int(tx / 3.0), {c}});
            EXPECT_EQ(tx / 3.0, double(out.back().col)) << "box off the column grid";
            open = &out.back();
        } else if (c.name == "glEnd") {
            open = nullptr;
        }
    }
    EXPECT_EQ(open, nullptr) << "glBegin without glEnd";
    return out;
}

} // namespace scene
