// The console GL kit's GL: the fixed-function calls the game draws with, written as display lists
// for the graphics engine.
#include "ge.h"
#include "kit.h"

#include <GL/gl.h>
#include <pspge.h>
#include <psputils.h>

namespace {

// What the engine reads for a vertex of the kit's type: colour, then position.
struct vertex {
    unsigned int colour; // 0xAABBGGRR
    float x, y, z;
};
static_assert(sizeof(vertex) == 16, "the engine's vertex layout");

// A frame of the game needs about 2,300 words and 5,000 vertices; each has
// room for more than three times that. A frame that would overflow loses the
// draws that do not fit, never memory beyond the buffers.
constexpr int list_words = 16384;
constexpr int frame_vertices = 16384;
// Words one draw may need besides its vertices: state, two matrices, the
// draw itself, and the list's ending.
constexpr int draw_words = 96;

// Two of each, so the list and vertices of one frame are never rewritten
// while the engine may still read those of the frame before.
alignas(64) unsigned int lists[2][list_words];
alignas(64) vertex vertices[2][frame_vertices];

int drawing = 0;             // the list, vertices and colour buffer of this frame
unsigned int* cmd = nullptr; // the next word of the open list; null when none is open
unsigned int* cmdlimit = nullptr;
vertex* vnext = nullptr;
vertex* vlimit = nullptr;

// GL's state, with OpenGL's initial values.
unsigned int clearcolour = 0;
float cleardepth = 1.0f;
GLenum depthfunction = GL_LESS;
bool depthtest = false;
GLenum shademodel = GL_SMOOTH;
int viewport[4] = {0, 0, kit::screen_width, kit::screen_height};
unsigned int currentcolour = 0xffffffff;

constexpr int modelview = 0;
constexpr int projection = 1;
float matrices[2][16] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
};
int matrixmode = modelview;
// Each matrix counts its changes; a draw uploads a matrix only when the open
// list does not hold its latest version yet.
unsigned int matrixversion[2] = {1, 1};
unsigned int uploadedversion[2] = {0, 0};
bool statechanged = true;

enum class scissorbox { none, screen, viewport };
scissorbox scissored = scissorbox::none;

// Between glBegin and glEnd.
bool inside = false;
bool quads = false;
vertex* primitivestart = nullptr;
vertex quad[4];
int quadfill = 0;

constexpr GLenum gl_never = 0x0200;
constexpr GLenum gl_flat = 0x1d00;

unsigned int colourbyte(float c)
{
    // OpenGL clamps colours to [0, 1] before they reach the buffer.
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    // To nearest, ties to even, as the desktop's GL writes 0.7f as 178.
    const float scaled = c * 255.0f;
    unsigned int n = (unsigned int)scaled;
    const float fraction = scaled - (float)n;
    if (fraction > 0.5f || (fraction == 0.5f && (n & 1)))
        n++;
    return n;
}

unsigned int packcolour(float r, float g, float b, float a)
{
    return colourbyte(r) | colourbyte(g) << 8 | colourbyte(b) << 16 | colourbyte(a) << 24;
}

// The depth buffer holds the near plane as 65535 and the far plane as 0, the
// way round the engine's depth clamp and its usual clears expect; every depth
// value and comparison of OpenGL is turned round to match.
constexpr float depth_top = 65535.0f;

float enginedepth(float gldepth)
{
    if (!(gldepth > 0.0f))
        return depth_top;
    if (gldepth >= 1.0f)
        return 0.0f;
    return depth_top * (1.0f - gldepth);
}

unsigned int enginecomparison(GLenum func)
{
    static const unsigned int turned[8] = {ge::never, ge::greater,  ge::equal,  ge::gequal,
                                           ge::less,  ge::notequal, ge::lequal, ge::always};
    const unsigned int index = func - gl_never;
    return index < 8 ? turned[index] : ge::greater;
}

void put(ge::command c, unsigned int argument)
{
    *cmd++ = ge::word(c, argument);
}

void putfloat(ge::command c, float value)
{
    put(c, ge::float24(value));
}

// The engine reaches memory through a 24-bit address and a base register for
// the bits above.
void putaddress(ge::command c, const void* p)
{
    const unsigned int address = (unsigned int)(unsigned long)p;
    put(ge::base, (address >> 8) & 0x0f0000);
    put(c, address & 0xffffff);
}

// Everything the game never changes, and the buffers of this frame.
void putfixedstate()
{
    const unsigned int colour = kit::colour_buffer[drawing];
    put(ge::framebufferpointer, colour & 0xffffff);
    put(ge::framebufferwidth, (colour >> 24) << 16 | kit::buffer_width);
    put(ge::framebufferformat, ge::pixel_format_8888);
    put(ge::depthbufferpointer, kit::depth_buffer & 0xffffff);
    put(ge::depthbufferwidth, (kit::depth_buffer >> 24) << 16 | kit::buffer_width);
    // The screen sits in the middle of the engine's 4096 x 4096 space, so
    // that geometry beyond its edges is clipped, not wrapped.
    put(ge::offsetx, (2048 - kit::screen_width / 2) << 4);
    put(ge::offsety, (2048 - kit::screen_height / 2) << 4);
    put(ge::region1, 0);
    put(ge::region2, (kit::screen_height - 1) << 10 | (kit::screen_width - 1));
    put(ge::minz, 0);
    put(ge::maxz, 65535);
    put(ge::clipping, 1);
    // Nothing OpenGL has off at the start is on here either.
    static const ge::command off[] = {ge::lighting,  ge::culling,    ge::texturing, ge::fog,
                                      ge::dither,    ge::blending,   ge::alphatest, ge::stenciltest,
                                      ge::antialias, ge::colourtest, ge::logicop};
    for (ge::command c : off)
        put(c, 0);
    put(ge::colourmask, 0);
    put(ge::alphamask, 0);
    // The world matrix carries OpenGL's whole modelview; the view stays the identity.
    put(ge::viewnumber, 0);
    for (int k = 0; k < 12; k++)
        putfloat(ge::viewdata, k / 3 == k % 3 ? 1.0f : 0.0f);
}

bool openlist()
{
    if (cmd)
        return true;
    cmd = lists[drawing];
    cmdlimit = lists[drawing] + list_words - draw_words;
    vnext = vertices[drawing];
    vlimit = vertices[drawing] + frame_vertices;
    putfixedstate();
    uploadedversion[modelview] = uploadedversion[projection] = 0;
    statechanged = true;
    scissored = scissorbox::none;
    return true;
}

void putviewport()
{
    const float x = (float)viewport[0], y = (float)viewport[1];
    const float w = (float)viewport[2], h = (float)viewport[3];
    putfloat(ge::xscale, w / 2.0f);
    putfloat(ge::yscale, -h / 2.0f);
    putfloat(ge::zscale, -depth_top / 2.0f);
    // OpenGL counts window rows from the bottom, the engine from the top.
    putfloat(ge::xcentre, (float)(2048 - kit::screen_width / 2) + x + w / 2.0f);
    putfloat(ge::ycentre,
             (float)(2048 - kit::screen_height / 2) + (float)kit::screen_height - y - h / 2.0f);
    putfloat(ge::zcentre, depth_top / 2.0f);
}

void putstate()
{
    if (!statechanged)
        return;
    putviewport();
    put(ge::depthtest, depthtest ? 1 : 0);
    put(ge::depthfunc, enginecomparison(depthfunction));
    // With the test off OpenGL leaves the depth buffer alone.
    put(ge::depthmask, depthtest ? 0 : 1);
    put(ge::shademode, shademodel == gl_flat ? 0 : 1);
    statechanged = false;
}

void putscissor(int x0, int y0, int x1, int y1)
{
    put(ge::scissor1, (unsigned int)y0 << 10 | (unsigned int)x0);
    put(ge::scissor2, (unsigned int)y1 << 10 | (unsigned int)x1);
}

// A clear covers the whole window; drawing stays inside the viewport, which
// the engine alone would not ensure. False if the viewport shows nothing.
bool scissorto(scissorbox box)
{
    if (box == scissored)
        return true;
    if (box == scissorbox::screen) {
        putscissor(0, 0, kit::screen_width - 1, kit::screen_height - 1);
    } else {
        const int left = viewport[0] > 0 ? viewport[0] : 0;
        const int right = viewport[0] + viewport[2] < kit::screen_width ? viewport[0] + viewport[2]
                                                                        : kit::screen_width;
        const int top = kit::screen_height - viewport[1] - viewport[3] > 0
                            ? kit::screen_height - viewport[1] - viewport[3]
                            : 0;
        const int bottom = kit::screen_height - viewport[1] < kit::screen_height
                               ? kit::screen_height - viewport[1]
                               : kit::screen_height;
        if (left >= right || top >= bottom)
            return false;
        putscissor(left, top, right - 1, bottom - 1);
    }
    scissored = box;
    return true;
}

void putmatrix(int which)
{
    if (uploadedversion[which] == matrixversion[which])
        return;
    const float* m = matrices[which];
    if (which == projection) {
        put(ge::projnumber, 0);
        for (int k = 0; k < 16; k++)
            putfloat(ge::projdata, m[k]);
    } else {
        // Four columns of three: the modelview's last row is always 0 0 0 1.
        put(ge::worldnumber, 0);
        for (int column = 0; column < 4; column++)
            for (int row = 0; row < 3; row++)
                putfloat(ge::worlddata, m[column * 4 + row]);
    }
    uploadedversion[which] = matrixversion[which];
}

void changed(int which)
{
    matrixversion[which]++;
}

void identity(float* m)
{
    for (int k = 0; k < 16; k++)
        m[k] = k % 5 == 0 ? 1.0f : 0.0f;
}

void addquad()
{
    if (vnext + 6 > vlimit)
        return;
    // Flat shading takes a quad's colour from its last vertex; each of the
    // engine's triangles would take its own.
    if (shademodel == gl_flat)
        for (vertex& v : quad)
            v.colour = quad[3].colour;
    static const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int corner : corners)
        *vnext++ = quad[corner];
}

// Square root by Newton's method from the exponent's halving: only for axes
// the game would not pass, which are not already of length one.
float squareroot(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    unsigned int bits = __builtin_bit_cast(unsigned int, v);
    bits = (bits >> 1) + 0x1fc00000;
    float r = __builtin_bit_cast(float, bits);
    for (int n = 0; n < 5; n++)
        r = 0.5f * (r + v / r);
    return r;
}

} // namespace

namespace kit {

int finishframe()
{
    const int drawn = drawing;
    if (cmd) {
        put(ge::finish, 0);
        put(ge::end, 0);
        cmd = nullptr;
        // The engine reads memory, not the processor's cache.
        sceKernelDcacheWritebackAll();
        const int list = sceGeListEnQueue(lists[drawing], nullptr, -1, nullptr);
        if (list >= 0)
            sceGeListSync(list, 0);
    }
    drawing ^= 1;
    return drawn;
}

void multiplymatrix(const float b[16])
{
    float* m = matrices[matrixmode];
    float a[16];
    for (int k = 0; k < 16; k++)
        a[k] = m[k];
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 4; row++)
            m[column * 4 + row] = a[row] * b[column * 4] + a[4 + row] * b[column * 4 + 1] +
                                  a[8 + row] * b[column * 4 + 2] + a[12 + row] * b[column * 4 + 3];
    changed(matrixmode);
}

void sincosdegrees(float degrees, float* sine, float* cosine)
{
    // Whole turns come off exactly for the half degrees the game steps in;
    // beyond a million turns the angle has no fraction left to turn by.
    if (!(degrees < 3.6e8f && degrees > -3.6e8f)) {
        *sine = 0.0f;
        *cosine = 1.0f;
        return;
    }
    int turns = (int)(degrees / 360.0f);
    float r = degrees - (float)turns * 360.0f;
    while (r < 0.0f)
        r += 360.0f;
    while (r >= 360.0f)
        r -= 360.0f;
    const int quarter = (int)(r / 90.0f) & 3;
    float t = r - (float)quarter * 90.0f;
    const bool mirrored = t > 45.0f;
    if (mirrored)
        t = 90.0f - t;
    // Within 45 degrees these series are exact to a float's last bit.
    const float x = t * 0.017453292519943295f;
    const float x2 = x * x;
    float s =
        x * (1.0f - x2 / 6.0f * (1.0f - x2 / 20.0f * (1.0f - x2 / 42.0f * (1.0f - x2 / 72.0f))));
    float c =
        1.0f -
        x2 / 2.0f *
            (1.0f - x2 / 12.0f * (1.0f - x2 / 30.0f * (1.0f - x2 / 56.0f * (1.0f - x2 / 90.0f))));
    if (mirrored) {
        const float swap = s;
        s = c;
        c = swap;
    }
    switch (quarter) {
    case 0:
        *sine = s;
        *cosine = c;
        break;
    case 1:
        *sine = c;
        *cosine = -s;
        break;
    case 2:
        *sine = -s;
        *cosine = -c;
        break;
    default:
        *sine = -c;
        *cosine = s;
        break;
    }
}

} // namespace kit

extern "C" void glBegin(GLenum mode)
{
    if (inside)
        return;
    inside = true;
    // Only the game's primitive is drawn; any other is taken and dropped.
    quads = mode == GL_QUADS && openlist();
    primitivestart = vnext;
    quadfill = 0;
}

extern "C" void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!inside || !quads)
        return;
    quad[quadfill] = vertex{currentcolour, x, y, z};
    if (++quadfill == 4) {
        addquad();
        quadfill = 0;
    }
}

extern "C" void glEnd(void)
{
    if (!inside)
        return;
    inside = false;
    if (!quads || vnext == primitivestart)
        return;
    // A draw that would not fit leaves the list as it was.
    if (cmd > cmdlimit || !scissorto(scissorbox::viewport)) {
        vnext = primitivestart;
        return;
    }
    putstate();
    putmatrix(projection);
    putmatrix(modelview);
    put(ge::vertextype, ge::vertex_colour8888 | ge::vertex_float_position);
    putaddress(ge::vaddr, primitivestart);
    put(ge::prim, ge::triangles << 16 | (unsigned int)(vnext - primitivestart));
}

extern "C" void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    currentcolour = packcolour(red, green, blue, 1.0f);
}

extern "C" void glClear(GLbitfield mask)
{
    if (inside)
        return;
    unsigned int buffers = 0;
    if (mask & GL_COLOR_BUFFER_BIT)
        buffers |= ge::clear_colour | ge::clear_alpha;
    if (mask & GL_DEPTH_BUFFER_BIT)
        buffers |= ge::clear_depth;
    if (!buffers || !openlist() || cmd > cmdlimit || vnext + 2 > vlimit)
        return;
    scissorto(scissorbox::screen);
    // A sprite over the whole screen in clear mode writes its colour and
    // depth as they are, whatever the tests.
    vertex* corners = vnext;
    const float depth = enginedepth(cleardepth);
    corners[0] = vertex{clearcolour, 0.0f, 0.0f, depth};
    corners[1] = vertex{clearcolour, (float)kit::screen_width, (float)kit::screen_height, depth};
    vnext += 2;
    put(ge::clearmode, ge::clear_on | buffers);
    put(ge::vertextype, ge::vertex_colour8888 | ge::vertex_float_position | ge::vertex_through);
    putaddress(ge::vaddr, corners);
    put(ge::prim, ge::sprites << 16 | 2);
    put(ge::clearmode, 0);
}

extern "C" void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    clearcolour = packcolour(red, green, blue, alpha);
}

extern "C" void glClearDepth(GLclampd depth)
{
    cleardepth = (float)depth;
}

extern "C" void glDepthFunc(GLenum func)
{
    depthfunction = func;
    statechanged = true;
}

extern "C" void glEnable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST) {
        depthtest = true;
        statechanged = true;
    }
}

extern "C" void glShadeModel(GLenum mode)
{
    shademodel = mode;
    statechanged = true;
}

extern "C" void glMatrixMode(GLenum mode)
{
    if (mode == GL_MODELVIEW)
        matrixmode = modelview;
    else if (mode == GL_PROJECTION)
        matrixmode = projection;
}

extern "C" void glLoadIdentity(void)
{
    identity(matrices[matrixmode]);
    changed(matrixmode);
}

extern "C" void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    float* m = matrices[matrixmode];
    for (int row = 0; row < 4; row++)
        m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
    changed(matrixmode);
}

extern "C" void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    const float length2 = x * x + y * y + z * z;
    // OpenGL leaves a turn about no axis undefined: here it does nothing.
    if (!(length2 > 0.0f))
        return;
    if (length2 != 1.0f) {
        const float length = squareroot(length2);
        x /= length;
        y /= length;
        z /= length;
    }
    float s, c;
    kit::sincosdegrees(angle, &s, &c);
    const float d = 1.0f - c;
    const float r[16] = {
        x * x * d + c,
        y * x * d + z * s,
        x * z * d - y * s,
        0.0f,
        x * y * d - z * s,
        y * y * d + c,
        y * z * d + x * s,
        0.0f,
        x * z * d + y * s,
        y * z * d - x * s,
        z * z * d + c,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        1.0f,
    };
    kit::multiplymatrix(r);
}

extern "C" void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // OpenGL refuses a negative size and keeps the viewport it had.
    if (width < 0 || height < 0)
        return;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    statechanged = true;
    if (scissored == scissorbox::viewport)
        scissored = scissorbox::none;
}
