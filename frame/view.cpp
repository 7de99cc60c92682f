// GL state, projection and the order of work in one frame.
#include "frame/frame.h"
#include "game/game.h"
#include "input/input.h"

#include <GL/glut.h>

// Both the start-up projection and the reshape use this: the aspect is a
// single-precision quotient and the near plane the float nearest 0.1.
static void setprojection(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, (float)width / (float)height, 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

void initgl(int width, int height)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    setprojection(width, height);
}

void resize(int width, int height)
{
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    setprojection(width, height);
}

void render()
{
#ifdef COLV_HANDHELD
    proc_ctrl();
#endif
    checkformovedown();
    procblocks();
    drawscene();
}
