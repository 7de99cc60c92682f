// Our GL kit's web back end: a frame's boxes in one WebGL upload and draw; GLUT on the page.
#include "../glkit/glkit.h"

#include <GL/glut.h>
#include <emscripten.h>

using glkit::vertex;

// The page's side, in gl.js: WebGL and the browser's frames and keys.
extern "C" {
bool colv_web_open();
void colv_web_draw(const vertex* first, int count);
void colv_web_clear(unsigned int mask, unsigned int colour, float depth);
void colv_web_viewport(int x, int y, int width, int height);
void colv_web_depth(bool test, unsigned int func);
void colv_web_projection(const float* matrix);
void colv_web_loop();
}

namespace {

// A full board is 139 boxes, 5,004 vertices; there is room for over three
// times that. A frame that would overflow loses the boxes that do not fit.
constexpr int frame_vertices = 16384;
vertex vertices[frame_vertices];

bool opened = false;
unsigned int projectionsent = 0;

// The vertices gathered since the last draw, with the state they were given
// in, drawn at once: at the frame's end, or before that state changes.
void flush()
{
    // Before the window there is no context: the state waits for it.
    if (!opened)
        return;
    if (glkit::statechanged) {
        const int* v = glkit::viewport;
        colv_web_viewport(v[0], v[1], v[2], v[3]);
        colv_web_depth(glkit::depthtest, glkit::depthfunction);
        glkit::statechanged = false;
    }
    const int count = (int)(glkit::vnext - vertices);
    if (!count)
        return;
    if (projectionsent != glkit::matrixversion[glkit::projection]) {
        colv_web_projection(glkit::matrices[glkit::projection]);
        projectionsent = glkit::matrixversion[glkit::projection];
    }
    colv_web_draw(vertices, count);
    glkit::vnext = vertices;
}

int width = 0, height = 0;
bool redisplay = false;

} // namespace

namespace glkit::backend {

bool open()
{
    return opened;
}

// Positions are taken to the eye here, so that boxes under different
// modelview matrices share one draw; the projection is WebGL's.
void ended(vertex* first)
{
    tomodelview(first, vnext);
}

void clear(GLbitfield mask)
{
    if (!opened)
        return;
    flush();
    colv_web_clear(mask, clearcolour, cleardepth);
}

void changing(change)
{
    flush();
}

} // namespace glkit::backend

extern "C" int glutCreateWindow(const char*)
{
    if (!opened && colv_web_open()) {
        opened = true;
        glkit::vnext = vertices;
        glkit::vlimit = vertices + frame_vertices;
    }
    // The page has one window.
    return 1;
}

// The browser's event loop is the loop: gl.js calls colv_glut_frame once per
// animation frame and colv_glut_key for each key. Returning lets main return
// to it; the program goes on in those calls.
extern "C" void glutMainLoop(void)
{
    redisplay = true;
    colv_web_loop();
}

extern "C" void glutPostRedisplay(void)
{
    redisplay = true;
}

// The browser shows the canvas once the animation frame's work is done.
extern "C" void glutSwapBuffers(void)
{
    flush();
}

// One pass of GLUT's loop per animation frame, with the canvas's size in
// pixels: a new size goes to the reshape callback first, as a window
// system's would; then the display callback when a redisplay was asked for,
// otherwise the idle callback. The game registers render for both, so it
// draws exactly once per frame the browser shows.
extern "C" EMSCRIPTEN_KEEPALIVE void colv_glut_frame(int w, int h)
{
    const glkit::callbacks& glut = glkit::glut;
    if (w != width || h != height) {
        width = w;
        height = h;
        redisplay = true;
        if (glut.reshape)
            glut.reshape(w, h);
    }
    void (*pass)() = redisplay && glut.display ? glut.display : glut.idle;
    redisplay = false;
    if (pass)
        pass();
}

// A key as GLUT gives it: the character typed to the keyboard callback, or
// an arrow, function or paging key to the special one. True if it was
// delivered, so the page keeps the browser's own use of it.
extern "C" EMSCRIPTEN_KEEPALIVE bool colv_glut_key(int key, bool special)
{
    const glkit::callbacks& glut = glkit::glut;
    if (special && glut.special)
        glut.special(key, 0, 0);
    else if (!special && glut.keyboard)
        glut.keyboard((unsigned char)key, 0, 0);
    else
        return false;
    return true;
}
