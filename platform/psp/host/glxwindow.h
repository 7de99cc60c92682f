// The GL kit stand-in's use of the host's GLX, kept apart because the host's GL headers cannot meet
// the console kit's.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host {

// A visual for RGBA colour with the asked-for double buffer, alpha channel
// and depth buffer, or null; the caller frees it with XFree.
XVisualInfo* choosevisual(Display* display, bool doublebuffer, bool alpha, bool depth);
// Creates a GL context for the window's visual and makes it current on the calling thread.
bool makecurrent(Display* display, XVisualInfo* visual, Window window);
void swapbuffers(Display* display, Window window);

} // namespace host
