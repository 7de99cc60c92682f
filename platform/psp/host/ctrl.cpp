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

// The pad has its own connection so that reading it never disturbs the GL
// kit's event queue; both are used only by the game's thread.
Display* paddisplay = nullptr;
KeyCode padcodes[sizeof padkeys / sizeof padkeys[0]];
int samplingcycle = 0;
int samplingmode = PSP_CTRL_MODE_DIGITAL;

bool openpad()
{
    if (paddisplay)
        return true;
    paddisplay = XOpenDisplay(nullptr);
    if (!paddisplay)
        return false;
    for (size_t k = 0; k < sizeof padkeys / sizeof padkeys[0]; k++)
        padcodes[k] = XKeysymToKeycode(paddisplay, padkeys[k].keysym);
    return true;
}

unsigned int microseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (unsigned int)(now.tv_sec * 1000000 + now.tv_nsec / 1000);
}

// No display, no keyboard: callers only look at the sign.
constexpr int error_no_pad = -1;

} // namespace

namespace host {

unsigned int keybutton(unsigned long keysym)
{
    for (const padkey& k : padkeys)
        if (k.keysym == keysym)
            return k.button;
    return 0;
}

} // namespace host

// Sampling always runs on the host: the held keys are read on demand, so the
// cycle and the mode are only kept, and answered as the previous setting.
extern "C" int sceCtrlSetSamplingCycle(int cycle)
{
    if (!openpad())
        return error_no_pad;
    const int previous = samplingcycle;
    samplingcycle = cycle;
    return previous;
}

extern "C" int sceCtrlSetSamplingMode(int mode)
{
    if (!openpad())
        return error_no_pad;
    const int previous = samplingmode;
    samplingmode = mode;
    return previous;
}

extern "C" int sceCtrlReadBufferPositive(SceCtrlData* pad, int count)
{
    if (count < 1)
        return 0;
    // A failed read leaves the caller's buffer as it was.
    if (!openpad())
        return error_no_pad;
    char keys[32];
    XQueryKeymap(paddisplay, keys);
    SceCtrlData sample = {};
    sample.TimeStamp = microseconds();
    for (size_t k = 0; k < sizeof padkeys / sizeof padkeys[0]; k++) {
        const KeyCode code = padcodes[k];
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
            sample.Buttons |= padkeys[k].button;
    }
    // A keyboard has no stick: it always rests in the middle.
    sample.Lx = 128;
    sample.Ly = 128;
    // Every buffer slot gets the same, current sample.
    for (int n = 0; n < count; n++)
        pad[n] = sample;
    return count;
}
