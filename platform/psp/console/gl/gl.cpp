// The console GL kit's back end: the shared core's frames as the graphics engine's lists.
#include "../../../glkit/glkit.h"
#include "ge.h"
#include "kit.h"

#include <pspge.h>
#include <psputils.h>

using glkit::vertex;

namespace {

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

// A draw uploads a matrix only when the open list does not hold its latest
// version yet.
unsigned int uploadedversion[2] = {0, 0};

enum class scissorbox { none, screen, viewport };
scissorbox scissored = scissorbox::none;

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
    const unsigned int index = func - glkit::gl_never;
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

void putviewport()
{
    const int* viewport = glkit::viewport;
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
    if (!glkit::statechanged)
        return;
    putviewport();
    put(ge::depthtest, glkit::depthtest ? 1 : 0);
    put(ge::depthfunc, enginecomparison(glkit::depthfunction));
    // With the test off OpenGL leaves the depth buffer alone.
    put(ge::depthmask, glkit::depthtest ? 0 : 1);
    put(ge::shademode, glkit::shademodel == glkit::gl_flat ? 0 : 1);
    glkit::statechanged = false;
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
        const int* viewport = glkit::viewport;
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
    if (uploadedversion[which] == glkit::matrixversion[which])
        return;
    const float* m = glkit::matrices[which];
    if (which == glkit::projection) {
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
    uploadedversion[which] = glkit::matrixversion[which];
}

} // namespace

namespace glkit::backend {

bool open()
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

void ended(vertex* first)
{
    // A draw that would not fit leaves the list as it was.
    if (cmd > cmdlimit || !scissorto(scissorbox::viewport)) {
        vnext = first;
        return;
    }
    putstate();
    putmatrix(projection);
    putmatrix(modelview);
    put(ge::vertextype, ge::vertex_colour8888 | ge::vertex_float_position);
    putaddress(ge::vaddr, first);
    put(ge::prim, ge::triangles << 16 | (unsigned int)(vnext - first));
}

void clear(GLbitfield mask)
{
    unsigned int buffers = 0;
    if (mask & GL_COLOR_BUFFER_BIT)
        buffers |= ge::clear_colour | ge::clear_alpha;
    if (mask & GL_DEPTH_BUFFER_BIT)
        buffers |= ge::clear_depth;
    if (!open() || cmd > cmdlimit || vnext + 2 > vlimit)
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

void changing(change what)
{
    // The engine takes each draw's state with it: only the scissor, which
    // follows the viewport, is worked out again.
    if (what == change::viewport && scissored == scissorbox::viewport)
        scissored = scissorbox::none;
}

} // namespace glkit::backend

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

} // namespace kit
