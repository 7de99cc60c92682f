// The handheld frame on a full board with the console GL kit, for counting where its instructions
// go (scripts/bench-console).
//
// The game's render, the pad poll included, runs against the kit's own
// sources compiled for this machine; the console's services answer at once
// (no engine draws, no vertical blank is waited for), so the count is the
// processor's work per frame: the game's steps, its drawing loops and the
// kit's building of the display list.
#include "bench/boards.h"
#include "frame/frame.h"
#include "game/game.h"

#include <GL/glut.h>
#include <pspctrl.h>
#include <pspdisplay.h>
#include <pspge.h>
#include <psputils.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
void sceKernelDcacheWritebackAll(void) {}
int sceGeListEnQueue(const void*, void*, int, PspGeListArgs*)
{
    return 1;
}
int sceGeListSync(int, int)
{
    return 0;
}
int sceGeDrawSync(int)
{
    return 0;
}
int sceDisplaySetMode(int, int, int)
{
    return 0;
}
int sceDisplaySetFrameBuf(void*, int, int, int)
{
    return 0;
}
int sceDisplayWaitVblankStart(void)
{
    return 0;
}
int sceCtrlSetSamplingCycle(int)
{
    return 0;
}
int sceCtrlSetSamplingMode(int)
{
    return 0;
}
int sceCtrlReadLatch(SceCtrlLatch* latch)
{
    *latch = SceCtrlLatch{};
    return 1;
}
int sceCtrlReadBufferPositive(SceCtrlData* pad, int count)
{
    for (int n = 0; n < count; n++)
        pad[n] = SceCtrlData{};
    return count;
}
}

// Separate, so a profiler can count these frames alone.
__attribute__((noinline)) void measured_frames(int frames)
{
    for (int n = 0; n < frames; n++)
        render();
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1000;
    glutCreateWindow("Colvane 3D");
    initgl(640, 480);
    resize(480, 272);
    boards::load(boards::full);
    boards::placepiece();
    // The first frame sets the gravity timer's second; the clock stands still after.
    render();
    measured_frames(frames);
    std::printf("%d frames\n", frames);
    return 0;
}
