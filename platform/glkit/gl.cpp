// Our GL kit's shared GL: state, matrices, glBegin/glEnd's quads, handed to each target's back end.
#include "glkit.h"

namespace glkit {

unsigned int clearcolour = 0;
float cleardepth = 1.0f;
GLenum depthfunction = GL_LESS;
bool depthtest = false;
GLenum shademodel = GL_SMOOTH;
int viewport[4] = {0, 0, window_width, window_height};

float matrices[2][16] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
};
unsigned int matrixversion[2] = {1, 1};
bool statechanged = true;

vertex* vnext = nullptr;
vertex* vlimit = nullptr;

} // namespace glkit

using namespace glkit;

namespace {

int matrixmode = modelview;
unsigned int currentcolour = 0xffffffff;

// Between glBegin and glEnd.
bool inside = false;
bool quads = false;
vertex* primitivestart = nullptr;
vertex quad[4];
int quadfill = 0;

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

// Colour components as the buffer's bytes: 0xAABBGGRR.
unsigned int packcolour(float r, float g, float b, float a)
{
    return colourbyte(r) | colourbyte(g) << 8 | colourbyte(b) << 16 | colourbyte(a) << 24;
}

// The current matrix is about to change: a back end may still hold vertices
// that need the projection they were given.
float* changingmatrix()
{
    if (matrixmode == projection)
        backend::changing(backend::change::projection);
    matrixversion[matrixmode]++;
    return matrices[matrixmode];
}

void changingstate(backend::change what)
{
    backend::changing(what);
    statechanged = true;
}

void addquad()
{
    if (vnext + 6 > vlimit)
        return;
    // Flat shading takes a quad's colour from its last vertex; each of the
    // triangles drawn would take its own.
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

namespace glkit {

void multiplymatrix(const float b[16])
{
    float* m = changingmatrix();
    float a[16];
    for (int k = 0; k < 16; k++)
        a[k] = m[k];
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 4; row++)
            m[column * 4 + row] = a[row] * b[column * 4] + a[4 + row] * b[column * 4 + 1] +
                                  a[8 + row] * b[column * 4 + 2] + a[12 + row] * b[column * 4 + 3];
}

void tomodelview(vertex* first, vertex* end)
{
    const float* m = matrices[modelview];
    for (vertex* v = first; v < end; v++) {
        const float x = v->x, y = v->y, z = v->z;
        v->x = m[0] * x + m[4] * y + m[8] * z + m[12];
        v->y = m[1] * x + m[5] * y + m[9] * z + m[13];
        v->z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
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

} // namespace glkit

extern "C" void glBegin(GLenum mode)
{
    if (inside)
        return;
    inside = true;
    // Only the game's primitive is drawn; any other is taken and dropped.
    quads = mode == GL_QUADS && backend::open();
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
    backend::ended(primitivestart);
}

extern "C" void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    currentcolour = packcolour(red, green, blue, 1.0f);
}

extern "C" void glClear(GLbitfield mask)
{
    if (inside || !(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)))
        return;
    backend::clear(mask);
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
    changingstate(backend::change::state);
    depthfunction = func;
}

extern "C" void glEnable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST) {
        changingstate(backend::change::state);
        depthtest = true;
    }
}

extern "C" void glShadeModel(GLenum mode)
{
    changingstate(backend::change::state);
    shademodel = mode;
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
    float* m = changingmatrix();
    for (int k = 0; k < 16; k++)
        m[k] = k % 5 == 0 ? 1.0f : 0.0f;
}

extern "C" void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    float* m = changingmatrix();
    for (int row = 0; row < 4; row++)
        m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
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
    sincosdegrees(angle, &s, &c);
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
    multiplymatrix(r);
}

extern "C" void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // OpenGL refuses a negative size and keeps the viewport it had.
    if (width < 0 || height < 0)
        return;
    changingstate(backend::change::viewport);
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}
