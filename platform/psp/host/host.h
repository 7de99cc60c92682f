// How the parts of the host stand-in for the console platform reach each other; nothing in the game
// includes this.
#pragma once

#include <psptypes.h>

// Xlib's own name for a display connection, without all of Xlib.
typedef struct _XDisplay Display;

namespace host {

// The console's screen, which the GL kit's window always covers.
constexpr int screen_width = 480;
constexpr int screen_height = 272;

// The GL kit's connection to the X display, null before glutInit; the pad is
// read through it too.
Display* display();

// The system's quit request (the console's home button): delivered to the
// registered exit callback, or, with none registered, the game is ended.
void requestquit();

// Marks the exit callback as notified once more; the thread that made it runs
// it in sceKernelSleepThreadCB. False if `cbid` is not that callback.
bool notifycallback(SceUID cbid);

} // namespace host
