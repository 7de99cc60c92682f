// The GL kit stand-in's use of the host's GLX: the visual, the context and the buffer swap.
#include "glxwindow.h"

#include <GL/glx.h>

namespace host {

XVisualInfo* choosevisual(Display* display, bool doublebuffer, bool alpha, bool depth)
{
    int attributes[16];
    int n = 0;
    attributes[n++] = GLX_RGBA;
    attributes[n++] = GLX_RED_SIZE;
    attributes[n++] = 1;
    attributes[n++] = GLX_GREEN_SIZE;
    attributes[n++] = 1;
    attributes[n++] = GLX_BLUE_SIZE;
    attributes[n++] = 1;
    if (doublebuffer)
        attributes[n++] = GLX_DOUBLEBUFFER;
    if (alpha) {
        attributes[n++] = GLX_ALPHA_SIZE;
        attributes[n++] = 1;
    }
    if (depth) {
        attributes[n++] = GLX_DEPTH_SIZE;
        attributes[n++] = 1;
    }
    attributes[n] = None;
    return glXChooseVisual(display, DefaultScreen(display), attributes);
}

bool makecurrent(Display* display, XVisualInfo* visual, Window window)
{
    // Direct rendering when the host offers it; the game never shares the context.
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    return context && glXMakeCurrent(display, window, context);
}

void swapbuffers(Display* display, Window window)
{
    glXSwapBuffers(display, window);
}

} // namespace host
