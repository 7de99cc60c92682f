// The handheld pad poll: every fourth frame, each held button acts once.
#include "game/game.h"
#include "input/input.h"

#ifdef COLV_HANDHELD

#include <pspctrl.h>

SceCtrlData pad;

void proc_ctrl()
{
    // Unsigned so the count wraps instead of overflowing; 2^32 is a multiple
    // of 4, so the cadence carries on across the wrap.
    static unsigned int counter = 0;
    counter++;
    if ((counter & 3) != 0)
        return;

    sceCtrlReadBufferPositive(&pad, 1);

    // Held state, not presses: every held button acts, in this order.
    if (pad.Buttons & PSP_CTRL_CROSS)
        shiftdown();
    if (pad.Buttons & PSP_CTRL_SQUARE)
        shiftup();
    if (pad.Buttons & PSP_CTRL_LEFT)
        moveleft();
    if (pad.Buttons & PSP_CTRL_RIGHT)
        moveright();
    if (pad.Buttons & PSP_CTRL_DOWN)
        movedown();
    if (pad.Buttons & PSP_CTRL_LTRIGGER)
        rquad -= 0.5f;
    if (pad.Buttons & PSP_CTRL_RTRIGGER)
        rquad += 0.5f;
    if (pad.Buttons & PSP_CTRL_CIRCLE)
        r_quad += 0.5f;
    if (pad.Buttons & PSP_CTRL_TRIANGLE)
        r_quad -= 0.5f;
}

#else

// The desktop reads the keyboard through GLUT and never calls this.
void proc_ctrl() {}

#endif
