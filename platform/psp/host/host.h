// How the parts of the host stand-in for the console platform reach each other; nothing in the game
// includes this.
#pragma once

#include <psptypes.h>

namespace host {

// The console's screen, which the GL kit's window always covers.
constexpr int screen_width = 480;
constexpr int screen_height = 272;

// The pad button (a PSP_CTRL_* bit) that an X key symbol stands for, or 0.
unsigned int keybutton(unsigned long keysym);

// The system's quit request (the console's home button): delivered to the
// registered exit callback, or, with none registered, the game is ended.
void requestquit();

// Marks the callback as notified once more with `arg`; its owner runs it the
// next time it sleeps in sceKernelSleepThreadCB. False if there is no such callback.
bool notifycallback(SceUID cbid, int arg);

} // namespace host
