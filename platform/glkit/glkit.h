// Our GL kit's shared core: what the console's and the web's GL share, and their back ends.
#pragma once

#include <GL/gl.h>

namespace glkit {

// A vertex as the kit collects it: colour, then position. The console's
// engine reads this layout as it is; the web uploads it to WebGL as it is.
struct vertex {
    unsigned int colour; // 0xAABBGGRR
    float x, y, z;
};
static_assert(sizeof(vertex) == 16, "one vertex, 16 bytes");

// The game's window, 480 x 272: the console's screen, and the web canvas's
// size until the page lays it out; OpenGL's first viewport covers it.
constexpr int window_width = 480;
constexpr int window_height = 272;

// GL's state, with OpenGL's initial values; the back ends read it.
extern unsigned int clearcolour;
extern float cleardepth;
extern GLenum depthfunction;
extern bool depthtest;
extern GLenum shademodel;
extern int viewport[4];

constexpr int modelview = 0;
constexpr int projection = 1;
// Column-major, as OpenGL's. Each counts its changes, so a back end can tell
// whether it has handed on the latest.
extern float matrices[2][16];
extern unsigned int matrixversion[2];
// Set by every change of the state above but the matrices; a back end
// clears it once it has applied the state.
extern bool statechanged;

// Where the quads of glBegin/glEnd go: the back end points these at room for
// this frame's vertices (in back end::open), the core fills it, four corners
// a quad as two triangles; a quad with no room left is dropped.
extern vertex* vnext;
extern vertex* vlimit;

constexpr GLenum gl_never = 0x0200;
constexpr GLenum gl_flat = 0x1d00;

// The current matrix times `m` (column-major).
void multiplymatrix(const float m[16]);

// Sine and cosine of an angle in degrees, for any finite angle.
void sincosdegrees(float degrees, float* sine, float* cosine);

// The positions of [first, end) times the modelview matrix, in place: for a
// back end that draws many glBegin/glEnd pairs at once.
void tomodelview(vertex* first, vertex* end);

// What each target's back end does; the core calls these.
namespace backend {

// Room for vertices from here to the frame's end (vnext, vlimit); false if
// nothing can be drawn now.
bool open();

// The quads of one glBegin/glEnd, [first, vnext), are complete. The back end
// draws them or keeps them for later; setting vnext back to first drops them.
void ended(vertex* first);

// glClear of the colour and/or depth buffers.
void clear(GLbitfield mask);

// Called before the viewport, the depth test or the shading changes, or the
// projection matrix (which == projection) does.
enum class change { viewport, state, projection };
void changing(change what);

} // namespace backend

} // namespace glkit

namespace glkit {

// The game's GLUT callbacks, as registered; each target's loop calls them.
struct callbacks {
    void (*display)();
    void (*idle)();
    void (*reshape)(int, int);
    void (*keyboard)(unsigned char, int, int);
    void (*special)(int, int, int);
};
extern callbacks glut;

} // namespace glkit
