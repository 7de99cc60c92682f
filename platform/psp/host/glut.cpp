// Host stand-in for the console GL kit's GLUT: one fixed 480 x 272 window over Xlib and GLX, paced
// by a 60 Hz vertical blank.
#include "glxwindow.h"
#include "host.h"

#include <GL/glut.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

Display* display = nullptr;
Window window = 0;
Atom deletewindow = 0;
unsigned int displaymode = GLUT_RGBA | GLUT_DOUBLE;

void (*displayfunc)() = nullptr;
void (*idlefunc)() = nullptr;
void (*reshapefunc)(int, int) = nullptr;

[[noreturn]] void fail(const char* what)
{
    // Not exit: the game's destructors would report a normal end.
    fprintf(stderr, "colv: %s\n", what);
    fflush(nullptr);
    _exit(1);
}

// Losing the display is the system going away under the game: a quit
// request, and this thread waits for the answer, which ends the process.
int displaylost(Display*)
{
    host::requestquit();
    for (;;)
        pause();
}

void handleevents()
{
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        // Escape is the home button: the system's, never the game's. The
        // game reads its pad from the held keys, never from key events.
        case KeyPress:
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape)
                host::requestquit();
            break;
        case ClientMessage:
            if ((Atom)event.xclient.data.l[0] == deletewindow)
                host::requestquit();
            break;
        case DestroyNotify:
            host::requestquit();
            break;
        default:
            break;
        }
    }
}

// The console's display refreshes 60 times a second; its vertical blanks
// fall here on the whole sixtieths of a second of the monotonic clock.
void waitforvblank()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long frame = (long)(now.tv_nsec * 60 / 1000000000L) + 1;
    timespec next = now;
    if (frame >= 60) {
        next.tv_sec++;
        next.tv_nsec = 0;
    } else {
        // Rounded up, so the wake-up is never before the blank.
        next.tv_nsec = (frame * 1000000000L + 59) / 60;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
}

} // namespace

Display* host::display()
{
    return ::display;
}

// The console's kit has no command line of its own to read.
extern "C" void glutInit(int*, char**)
{
    if (display)
        return;
    display = XOpenDisplay(nullptr);
    if (!display)
        fail("cannot open the X display (is DISPLAY set?)");
    XSetIOErrorHandler(displaylost);
}

extern "C" void glutInitDisplayMode(unsigned int mode)
{
    displaymode = mode;
}

// The console's window is its screen: size and place are not the game's to choose.
extern "C" void glutInitWindowSize(int, int) {}
extern "C" void glutInitWindowPosition(int, int) {}

extern "C" int glutCreateWindow(const char* title)
{
    if (!display)
        fail("glutCreateWindow before glutInit");
    const int screen = DefaultScreen(display);
    XVisualInfo* visual = host::choosevisual(display, displaymode & GLUT_DOUBLE,
                                             displaymode & GLUT_ALPHA, displaymode & GLUT_DEPTH);
    if (!visual)
        fail("no GL visual with the display mode the game asks for");

    const Window root = RootWindow(display, screen);
    XSetWindowAttributes set = {};
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    set.background_pixel = BlackPixel(display, screen);
    set.border_pixel = 0;
    set.event_mask = KeyPressMask | StructureNotifyMask;
    window = XCreateWindow(display, root, 0, 0, host::screen_width, host::screen_height, 0,
                           visual->depth, InputOutput, visual->visual,
                           CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &set);

    // Fixed place and size: a window manager may neither move nor resize it.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | USSize | PMinSize | PMaxSize;
    hints->x = 0;
    hints->y = 0;
    hints->width = hints->min_width = hints->max_width = host::screen_width;
    hints->height = hints->min_height = hints->max_height = host::screen_height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    XStoreName(display, window, title);
    XClassHint classhint = {const_cast<char*>("colv"), const_cast<char*>("colv")};
    XSetClassHint(display, window, &classhint);
    deletewindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deletewindow, 1);

    XMapWindow(display, window);
    const bool current = host::makecurrent(display, visual, window);
    XFree(visual);
    if (!current)
        fail("cannot create a GL context");
    // The kit has one window.
    return 1;
}

extern "C" void glutDisplayFunc(void (*func)(void))
{
    displayfunc = func;
}

extern "C" void glutIdleFunc(void (*func)(void))
{
    idlefunc = func;
}

extern "C" void glutReshapeFunc(void (*func)(int width, int height))
{
    reshapefunc = func;
}

// The handheld game's key callbacks are empty and the pad is read from the
// held keys, so this kit reports no key events.
extern "C" void glutKeyboardFunc(void (*)(unsigned char key, int x, int y)) {}
extern "C" void glutSpecialFunc(void (*)(int key, int x, int y)) {}

// One reshape to the screen's size, the display callback on the first pass,
// the idle callback on every pass; the window's events are taken before the
// callbacks of each pass.
extern "C" void glutMainLoop(void)
{
    if (!window)
        fail("glutMainLoop without a window");
    if (reshapefunc)
        reshapefunc(host::screen_width, host::screen_height);
    bool first = true;
    for (;;) {
        handleevents();
        if (first && displayfunc)
            displayfunc();
        first = false;
        if (idlefunc)
            idlefunc();
        else
            waitforvblank();
    }
}

extern "C" void glutSwapBuffers(void)
{
    waitforvblank();
    host::swapbuffers(display, window);
}
