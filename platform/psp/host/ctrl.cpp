// Host stand-in for the console's controller service: the pad is the keyboard's held keys on the X
// display.
#include "host.h"

#include <pspctrl.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <ctime>

namespace {

struct padkey {
    KeySym keysym;
    unsigned int button;
};

// The console's nine game buttons and its direction pad, on the keys a
// player's hands find without looking. Escape is the home button, which
// belongs to the system, not to the pad.
constexpr padkey padkeys[] = {
    {XK_Up, PSP_CTRL_UP},      {XK_Right, PSP_CTRL_RIGHT},  {XK_Down, PSP_CTRL_DOWN},
    {XK_Left, PSP_CTRL_LEFT},  {XK_z, PSP_CTRL_CROSS},      {XK_x, PSP_CTRL_CIRCLE},
    {XK_a, PSP_CTRL_SQUARE},   {XK_s, PSP_CTRL_TRIANGLE},   {XK_q, PSP_CTRL_LTRIGGER},
    {XK_w, PSP_CTRL_RTRIGGER}, {XK_Return, PSP_CTRL_START}, {XK_space, PSP_CTRL_SELECT},
};

unsigned int microseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (unsigned int)(now.tv_sec * 1000000 + now.tv_nsec / 1000);
}

} // namespace

// The held keys are read on demand, so there is no sampling to set up.
extern "C" int sceCtrlSetSamplingCycle(int)
{
    return 0;
}

extern "C" int sceCtrlSetSamplingMode(int)
{
    return 0;
}

extern "C" int sceCtrlReadBufferPositive(SceCtrlData* pad, int count)
{
    Display* display = host::display();
    // No window yet: no keyboard, and the caller's buffer stays as it was.
    if (!display)
        return -1;
    if (count < 1)
        return 0;
    char keys[32];
    XQueryKeymap(display, keys);
    SceCtrlData sample = {};
    sample.TimeStamp = microseconds();
    for (const padkey& k : padkeys) {
        const KeyCode code = XKeysymToKeycode(display, k.keysym);
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
            sample.Buttons |= k.button;
    }
    // A keyboard has no stick: it always rests in the middle.
    sample.Lx = 128;
    sample.Ly = 128;
    // Every buffer slot gets the same, current sample.
    for (int n = 0; n < count; n++)
        pad[n] = sample;
    return count;
}
