// The graphics engine's command words, as the console GL kit writes them into display lists.
#pragma once

namespace ge {

// A command is one 32-bit word: the command number in the top 8 bits and
// its argument in the low 24.
enum command : unsigned int {
    vaddr = 0x01,  // vertex address, low 24 bits
    prim = 0x04,   // draw: primitive type << 16 | vertex count
    end = 0x0c,    // the list ends here
    finish = 0x0f, // the engine signals the list as drawn
    base = 0x10,   // address bits 24-27 of the next address command, in argument bits 16-19
    vertextype = 0x12,
    region1 = 0x15, // drawing region, top-left: y << 10 | x
    region2 = 0x16, // drawing region, bottom-right, inclusive
    lighting = 0x17,
    clipping = 0x1c, // clip against the near and far planes
    culling = 0x1d,
    texturing = 0x1e,
    fog = 0x1f,
    dither = 0x20,
    blending = 0x21,
    alphatest = 0x22,
    depthtest = 0x23,
    stenciltest = 0x24,
    antialias = 0x25,
    colourtest = 0x27,
    logicop = 0x28,
    worldnumber = 0x3a, // world matrix: start of an upload
    worlddata = 0x3b,   // world matrix: the next of 12 elements
    viewnumber = 0x3c,
    viewdata = 0x3d,
    projnumber = 0x3e,
    projdata = 0x3f, // projection matrix: the next of 16 elements
    xscale = 0x42,   // viewport, as 24-bit floats
    yscale = 0x43,
    zscale = 0x44,
    xcentre = 0x45,
    ycentre = 0x46,
    zcentre = 0x47,
    offsetx = 0x4c, // screen offset in the engine's 4096 x 4096 space, 12.4 fixed point
    offsety = 0x4d,
    shademode = 0x50, // 0 flat, 1 gouraud
    framebufferpointer = 0x9c,
    framebufferwidth = 0x9d, // address bits 24-31 << 16 | stride in pixels
    depthbufferpointer = 0x9e,
    depthbufferwidth = 0x9f,
    framebufferformat = 0xd2,
    clearmode = 0xd3,
    scissor1 = 0xd4, // y << 10 | x, inclusive
    scissor2 = 0xd5,
    minz = 0xd6, // depth range kept, in depth-buffer units
    maxz = 0xd7,
    depthfunc = 0xde,
    depthmask = 0xe7, // 1: the depth buffer is not written
    colourmask = 0xe8,
    alphamask = 0xe9,
};

// Vertex type bits: colour 8888 and float position; "through" vertices are
// already in screen coordinates and skip the matrices and the viewport.
constexpr unsigned int vertex_colour8888 = 7u << 2;
constexpr unsigned int vertex_float_position = 3u << 7;
constexpr unsigned int vertex_through = 1u << 23;

enum primitive : unsigned int { triangles = 3, sprites = 6 };

// Depth comparisons: the incoming fragment's depth against the buffer's.
enum comparison : unsigned int {
    never = 0,
    always = 1,
    equal = 2,
    notequal = 3,
    less = 4,
    lequal = 5,
    greater = 6,
    gequal = 7,
};

// Clear-mode bits: on, and which buffers the clear writes.
constexpr unsigned int clear_on = 0x001;
constexpr unsigned int clear_colour = 0x100;
constexpr unsigned int clear_alpha = 0x200;
constexpr unsigned int clear_depth = 0x400;

constexpr unsigned int pixel_format_8888 = 3;

inline unsigned int word(command c, unsigned int argument)
{
    return (unsigned int)c << 24 | (argument & 0xffffff);
}

// The engine's 24-bit float: the top 24 bits of a single-precision float,
// rounded to nearest rather than cut.
inline unsigned int float24(float value)
{
    const unsigned int bits = __builtin_bit_cast(unsigned int, value);
    return (bits + 0x80) >> 8;
}

} // namespace ge
