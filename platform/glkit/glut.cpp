// Our GL kit's shared GLUT: window set-up and callbacks; each target adds window, loop and swap.
#include "glkit.h"

#include <GL/glut.h>

glkit::callbacks glkit::glut = {};

// The kit has no command line of its own to read.
extern "C" void glutInit(int*, char**) {}

// Every window has colour with alpha, two buffers and a depth buffer.
extern "C" void glutInitDisplayMode(unsigned int) {}

// The window's size and place are not the game's to choose: the console's
// is its screen, the web's is laid out by the page.
extern "C" void glutInitWindowSize(int, int) {}
extern "C" void glutInitWindowPosition(int, int) {}

extern "C" void glutDisplayFunc(void (*func)(void))
{
    glkit::glut.display = func;
}

extern "C" void glutIdleFunc(void (*func)(void))
{
    glkit::glut.idle = func;
}

extern "C" void glutReshapeFunc(void (*func)(int width, int height))
{
    glkit::glut.reshape = func;
}

extern "C" void glutKeyboardFunc(void (*func)(unsigned char key, int x, int y))
{
    glkit::glut.keyboard = func;
}

extern "C" void glutSpecialFunc(void (*func)(int key, int x, int y))
{
    glkit::glut.special = func;
}
