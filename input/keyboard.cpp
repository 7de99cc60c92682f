// Keyboard callbacks: each key press calls one game operation or turns the view.
#include "game/game.h"
#include "input/input.h"

#include <GL/glut.h>
#include <cstdlib>

// On the handheld the GL kit turns pad presses into key events; the pad poll
// drives the game there, so these must do nothing.
#ifdef COLV_HANDHELD

void keydown(unsigned char, int, int) {}
void specialkey(int, int, int) {}

#else

// Letters are case-sensitive on purpose: "S" cycles the colours, "s" turns the view.
void keydown(unsigned char key, int, int)
{
    switch (key) {
    case 27:
        exit(0);
    case 'A':
    case 'x':
        shiftup();
        break;
    case 'S':
    case 'd':
        shiftdown();
        break;
    case 'l':
        rquad += 0.5f;
        break;
    case 'r':
        rquad -= 0.5f;
        break;
    case 'o':
        r_quad -= 0.5f;
        break;
    case 's':
        r_quad += 0.5f;
        break;
    default:
        break;
    }
}

void specialkey(int key, int, int)
{
    switch (key) {
    case GLUT_KEY_LEFT:
        moveleft();
        break;
    case GLUT_KEY_UP:
        releaseblock();
        break;
    case GLUT_KEY_RIGHT:
        moveright();
        break;
    case GLUT_KEY_DOWN:
        movedown();
        break;
    default:
        break;
    }
}

#endif

// Never registered: the game reacts to presses only.
void keyup(unsigned char, int, int) {}
