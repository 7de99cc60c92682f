// Shows one board as the desktop program draws it, still, in its "Colvane 3D" window, for comparing
// with the console's screen.
//
//   colv-desktop-picture ROW0 ... ROW16 [RQUAD R_QUAD]
//
// The rows are 17 strings of 8 board letters, lower case for the piece, as
// tests/support/board_text.h reads them; the piece must be there, as it
// always is in the game. The program opens the desktop's
// window with the desktop's GL, state and projection, and redraws the board
// with the game's own drawing, never stepping the game, until it is killed.
#include "frame/frame.h"
#include "game/game.h"
#include "tests/support/board_text.h"

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 18 && argc != 20) {
        std::fprintf(stderr, "usage: %s ROW0 ... ROW16 [RQUAD R_QUAD]\n", argv[0]);
        return 2;
    }
    boardtext::Board rows;
    for (int k = 0; k < 17; k++)
        rows[k] = argv[1 + k];
    const std::string wrong = boardtext::setboard(rows);
    if (!wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 2;
    }
    bool piece = false;
    for (const char* row : rows)
        for (const char* c = row; *c; c++)
            piece = piece || (*c >= 'a' && *c <= 'z');
    if (!piece) {
        std::fprintf(stderr, "the board shows no piece\n");
        return 2;
    }
    if (argc == 20) {
        rquad = std::strtof(argv[18], nullptr);
        r_quad = std::strtof(argv[19], nullptr);
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(480, 272);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("Colvane 3D");
    glutDisplayFunc(drawscene);
    glutReshapeFunc(resize);
    initgl(640, 480);
    glutMainLoop();
    return 0;
}
