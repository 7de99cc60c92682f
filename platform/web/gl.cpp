// Our GL kit's web back end: a frame's boxes in one WebGL upload and draw; GLUT on the page.
#include "../glkit/glkit.h"

#include <GL/glut.h>
#include <emscripten.h>
#include <string.h>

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

// A frame as WebGL would be handed it: its clear, the state its vertices are
// drawn in, and how many there are. No padding, so memcmp compares it.
struct frame {
    unsigned int cleared;
    unsigned int clearmask, clearcolour;
    float cleardepth;
    int viewport[4];
    unsigned int depthtest;
    GLenum depthfunction;
    float projection[16];
    int count;
};
static_assert(sizeof(frame) == 27 * 4, "a frame's fields, with no padding between them");

// The frame being gathered, and the last one handed to WebGL with its
// vertices. The browser keeps showing a canvas that no call has touched in
// an animation frame, so a frame the same as the one shown needs no call:
// an idle game costs the browser no new picture 60 times a second.
frame pending;
frame shown;
vertex shownvertices[frame_vertices];
bool showing = false;
// This frame handed WebGL a part of itself already (a clear or a state
// change after its vertices): it is drawn, not compared.
bool split = false;

// The frame's state and vertices, as they stand, into `f`.
void take(frame& f)
{
    for (int k = 0; k < 4; k++)
        f.viewport[k] = glkit::viewport[k];
    f.depthtest = glkit::depthtest;
    f.depthfunction = glkit::depthfunction;
    for (int k = 0; k < 16; k++)
        f.projection[k] = glkit::matrices[glkit::projection][k];
    f.count = (int)(glkit::vnext - vertices);
}

bool sameasshown()
{
    return showing && !memcmp(&pending, &shown, sizeof pending) &&
           !memcmp(vertices, shownvertices, sizeof(vertex) * pending.count);
}

// What has been gathered since the last call to WebGL, in the state it was
// given in: the clear, then the vertices in one upload and one draw.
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
    if (pending.cleared)
        colv_web_clear(pending.clearmask, pending.clearcolour, pending.cleardepth);
    pending.cleared = false;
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

// The frame is about to become two parts: the first goes to WebGL now.
void splitting()
{
    if (!opened || (!pending.cleared && glkit::vnext == vertices))
        return;
    flush();
    split = true;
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

// The clear waits for the frame's end with the colour and depth it was
// given; neither the viewport nor the depth test changes what it does.
void clear(GLbitfield mask)
{
    if (!opened)
        return;
    splitting();
    pending.cleared = true;
    pending.clearmask = mask;
    pending.clearcolour = clearcolour;
    pending.cleardepth = cleardepth;
}

// State changed before any vertex is the frame's state; after them, the
// vertices so far are drawn in the state they were given.
void changing(change)
{
    if (glkit::vnext != vertices)
        splitting();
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

// The frame goes to WebGL here, unless it is the picture the canvas shows
// already; the browser shows the canvas once the animation frame's work is
// done.
extern "C" void glutSwapBuffers(void)
{
    if (!opened)
        return;
    take(pending);
    if (split) {
        flush();
        split = false;
        showing = false;
        return;
    }
    if (sameasshown()) {
        pending.cleared = false;
        glkit::vnext = vertices;
        return;
    }
    shown = pending;
    memcpy(shownvertices, vertices, sizeof(vertex) * pending.count);
    showing = true;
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
        // The new size cleared the canvas: the next frame is drawn.
        showing = false;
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
