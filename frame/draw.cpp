// The board renderer: draws the piece and the board as coloured boxes. Reads game state only.
#include "frame/frame.h"
#include "game/game.h"

#include <GL/glut.h>

// A box 2 wide, 1.5 high and 2 deep around the cell's origin, which sits 0.5
// above the bottom face. Top and bottom are brightest, then back, then the
// sides; the front keeps the block's own colour. The bottom sets its colour
// again though it equals the top's: five colour calls per box, on every build.
static void drawbox(const block& c)
{
    glBegin(GL_QUADS);
    glColor3f(c.r + 0.3f, c.g + 0.3f, c.b + 0.3f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 1.0f);

    glColor3f(c.r + 0.3f, c.g + 0.3f, c.b + 0.3f);
    glVertex3f(1.0f, -0.5f, 1.0f);
    glVertex3f(-1.0f, -0.5f, 1.0f);
    glVertex3f(-1.0f, -0.5f, -1.0f);
    glVertex3f(1.0f, -0.5f, -1.0f);

    glColor3f(c.r, c.g, c.b);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glVertex3f(-1.0f, -0.5f, 1.0f);
    glVertex3f(1.0f, -0.5f, 1.0f);

    glColor3f(c.r + 0.2f, c.g + 0.2f, c.b + 0.2f);
    glVertex3f(1.0f, -0.5f, -1.0f);
    glVertex3f(-1.0f, -0.5f, -1.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);

    // The right face keeps the left face's colour.
    glColor3f(c.r + 0.1f, c.g + 0.1f, c.b + 0.1f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glVertex3f(-1.0f, -0.5f, -1.0f);
    glVertex3f(-1.0f, -0.5f, 1.0f);

    glVertex3f(1.0f, 1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glVertex3f(1.0f, -0.5f, -1.0f);
    glVertex3f(1.0f, -0.5f, 1.0f);
    glEnd();
}

void drawscene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(-10.0f, 15.0f, -45.0f);
    // Both turns pivot on the origin of the top-left cell.
    glRotatef(rquad, 1.0f, 0.0f, 0.0f);
    glRotatef(r_quad, 0.0f, 1.0f, 0.0f);

    // The piece is compared with the counters, never used as an index, so a
    // block off the board is simply not drawn.
    for (i = 0; i < 17; i++) {
        for (z = 0; z < 8; z++) {
            for (p = 0; p < 3; p++)
                if (gblock[p].x == z && gblock[p].y == i)
                    drawbox(gblock[p]);
            if (tiles[i][z].color != BLACK)
                drawbox(tiles[i][z]);
            glTranslatef(3.0f, 0.0f, 0.0f);
        }
        glTranslatef(-24.0f, -2.0f, 0.0f);
    }
    glutSwapBuffers();
}
