// Entry point: seeds the colours, opens the window, spawns the first piece and hands over to GLUT.
#include "frame/frame.h"
#include "game/game.h"
#include "input/input.h"

#include <GL/glut.h>
#include <cstdlib>
#include <ctime>

#ifdef COLV_HANDHELD
#include <pspctrl.h>
#endif

int main(int argc, char** argv)
{
    srand(time(NULL));
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(480, 272);
    glutInitWindowPosition(0, 0);
    wnd = glutCreateWindow("Colvane 3D");
    glutDisplayFunc(render);
    glutIdleFunc(render);
    glutReshapeFunc(resize);
    glutKeyboardFunc(keydown);
    glutSpecialFunc(specialkey);
    // The first reshape replaces this projection before anything is drawn.
    initgl(640, 480);
    releaseblock();
#ifdef COLV_HANDHELD
    sceCtrlSetSamplingCycle(0);
    sceCtrlSetSamplingMode(PSP_CTRL_MODE_ANALOG);
#endif
    glutMainLoop();
    return 0;
}
