// colv-framerecord: one frame's GL calls on the full board, one a line, for colv-framebench.
//
// Linked with the tests' recording GL in place of the real one, so every GL
// call the renderer makes is in the list, and one the replay does not know
// stops colv-framebench instead of going missing from its floor.
#include "bench/boards.h"
#include "frame/frame.h"
#include "game/game.h"
#include "tests/support/gl_record.h"

#include <cstdio>

int main()
{
    // 136 cells and the 3 piece blocks: 139 boxes every frame. The clock
    // stands still (bench/clock.h), as it does in colv-framebench.
    boards::load(boards::full);
    boards::placepiece();
    // The game steps of one frame, then its drawing, as render() runs them.
    checkformovedown();
    procblocks();
    glrec::reset();
    drawscene();
    for (const glrec::Call& c : glrec::calls()) {
        std::printf("%s", c.name.c_str());
        for (double a : c.args)
            std::printf(" %.17g", a);
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
