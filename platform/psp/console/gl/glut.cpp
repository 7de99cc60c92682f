// The console GL kit's GLUT: the one window is the screen; the loop feeds pad presses to the key
// callbacks; the swap shows the frame at the vertical blank.
#include "../../presskeys.h"
#include "kit.h"

#include <GL/glut.h>
#include <pspctrl.h>
#include <pspdisplay.h>

namespace {

bool created = false;

void (*displayfunc)() = nullptr;
void (*idlefunc)() = nullptr;
void (*reshapefunc)(int, int) = nullptr;
void (*keyboardfunc)(unsigned char, int, int) = nullptr;
void (*specialfunc)(int, int, int) = nullptr;

void* videoaddress(unsigned int offset)
{
    return (void*)(unsigned long)(kit::vram + offset);
}

} // namespace

// The kit has no command line of its own to read.
extern "C" void glutInit(int*, char**) {}

// Every window has colour with alpha, two buffers and a depth buffer.
extern "C" void glutInitDisplayMode(unsigned int) {}

// The console's window is its screen: size and place are not the game's to choose.
extern "C" void glutInitWindowSize(int, int) {}
extern "C" void glutInitWindowPosition(int, int) {}

// The display keeps showing what it showed until the first frame is swapped in.
extern "C" int glutCreateWindow(const char*)
{
    if (!created)
        sceDisplaySetMode(0, kit::screen_width, kit::screen_height);
    created = true;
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

extern "C" void glutKeyboardFunc(void (*func)(unsigned char key, int x, int y))
{
    keyboardfunc = func;
}

extern "C" void glutSpecialFunc(void (*func)(int key, int x, int y))
{
    specialfunc = func;
}

// One reshape to the screen's size, the display callback on the first pass,
// the idle callback on every pass; the presses latched since the last pass
// go to the key callbacks first.
extern "C" void glutMainLoop(void)
{
    sceCtrlSetSamplingCycle(0);
    sceCtrlSetSamplingMode(PSP_CTRL_MODE_ANALOG);
    if (reshapefunc)
        reshapefunc(kit::screen_width, kit::screen_height);
    bool first = true;
    for (;;) {
        SceCtrlLatch latch;
        if (sceCtrlReadLatch(&latch) >= 0)
            deliverpresses(latch.uiMake, keyboardfunc, specialfunc);
        if (first && displayfunc)
            displayfunc();
        first = false;
        if (idlefunc)
            idlefunc();
        else
            // Nothing to do: wait for the display rather than spin.
            sceDisplayWaitVblankStart();
    }
}

// The frame drawn is shown from the next vertical blank, and the wait for
// that blank means the next frame is drawn into the buffer no longer shown.
extern "C" void glutSwapBuffers(void)
{
    const int drawn = kit::finishframe();
    sceDisplaySetFrameBuf(videoaddress(kit::colour_buffer[drawn]), kit::buffer_width,
                          PSP_DISPLAY_PIXEL_FORMAT_8888, PSP_DISPLAY_SETBUF_NEXTFRAME);
    sceDisplayWaitVblankStart();
}
