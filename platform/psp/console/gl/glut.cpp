// The console GL kit's GLUT: the one window is the screen; the loop feeds pad presses to the key
// callbacks; the swap shows the frame at the vertical blank.
#include "../../../glkit/glkit.h"
#include "../../presskeys.h"
#include "kit.h"

#include <GL/glut.h>
#include <pspctrl.h>
#include <pspdisplay.h>

namespace {

bool created = false;

void* videoaddress(unsigned int offset)
{
    return (void*)(unsigned long)(kit::vram + offset);
}

} // namespace

// The display keeps showing what it showed until the first frame is swapped in.
extern "C" int glutCreateWindow(const char*)
{
    if (!created)
        sceDisplaySetMode(0, kit::screen_width, kit::screen_height);
    created = true;
    // The kit has one window.
    return 1;
}

// One reshape to the screen's size, the display callback on the first pass,
// the idle callback on every pass; the presses latched since the last pass
// go to the key callbacks first.
extern "C" void glutMainLoop(void)
{
    const glkit::callbacks& glut = glkit::glut;
    sceCtrlSetSamplingCycle(0);
    sceCtrlSetSamplingMode(PSP_CTRL_MODE_ANALOG);
    if (glut.reshape)
        glut.reshape(kit::screen_width, kit::screen_height);
    bool first = true;
    for (;;) {
        SceCtrlLatch latch;
        if (sceCtrlReadLatch(&latch) >= 0)
            deliverpresses(latch.uiMake, glut.keyboard, glut.special);
        if (first && glut.display)
            glut.display();
        first = false;
        if (glut.idle)
            glut.idle();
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
