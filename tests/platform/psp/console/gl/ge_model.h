// A recording console for the GL kit's host tests: its graphics engine, display, cache and pad,
// linked in place of the console's.
//
// The kit's sources are compiled for the host unchanged and call the
// console's services by their published names; this file defines them. The
// engine is a model: at each enqueued list it walks the list as the console's
// engine would, reading memory as the last write-back of the data cache left
// it, and turns every draw into screen-space vertices through the uploaded
// matrices and viewport. The test binary is linked without PIE, so the
// engine's 28-bit addresses reach the kit's buffers directly.
#pragma once

#include <string>
#include <vector>

namespace gemodel {

// A vertex as the engine would raster it: colour bytes, pixel position
// (x right, y down, pixel centres at .5 in OpenGL's sense) and depth-buffer value.
struct vertex {
    unsigned int r, g, b, a;
    double x, y, z;
    double w; // clip-space w; 1 for screen-space ("through") vertices
};

// The engine state a draw was made with.
struct state {
    bool depthtest = false;
    unsigned int depthfunc = 0;
    bool depthwrites = true; // the depth mask's bit clear
    unsigned int shademode = 0;
    unsigned int clearmode = 0;
    unsigned int scissor[4] = {0, 0, 0, 0}; // left, top, right, bottom, inclusive
    unsigned int framebuffer = 0;           // offset into video memory
    unsigned int framewidth = 0;
    unsigned int frameformat = 0;
    unsigned int depthbuffer = 0;
    unsigned int depthwidth = 0;
    unsigned int region[4] = {0, 0, 0, 0};
    unsigned int minz = 0, maxz = 0;
    bool clipping = false;
    // Every enable the kit leaves off: lighting, culling, texturing, fog,
    // dither, blending, alpha/stencil/colour tests, antialiasing, logic op.
    bool anyotherenable = false;
};

struct draw {
    unsigned int primitive; // 3 triangles, 6 sprites
    bool through;
    unsigned int address; // where its vertices were read
    std::vector<vertex> vertices;
    state with;
};

// One list as the engine saw it at its enqueue.
struct list {
    unsigned int address;
    std::vector<draw> draws;
    bool finished = false;          // FINISH, then END
    bool readmemorywritten = false; // what it read equals memory now: the cache was written back
    int words = 0;
    std::vector<unsigned int> unknown; // commands the model does not know
};

enum class what {
    writeback,
    enqueue,
    listsync,
    drawsync,
    setmode,
    setframebuf,
    waitvblank,
    samplingcycle,
    samplingmode,
    readlatch,
    readbuffer,
};

struct event {
    what kind;
    long args[4];
};

// Everything the kit asked of the console since the start or the last reset.
const std::vector<event>& events();
std::vector<event> eventsof(what kind);
const std::vector<list>& lists();
void reset();

// Presses the latch reports at its next reads, one mask per read; no
// presses once the script has run out.
void scriptlatch(std::vector<unsigned int> makes);

// The engine's depth comparison, incoming against stored.
bool depthpasses(unsigned int func, double incoming, double stored);

// Video memory as the processor addresses it.
constexpr unsigned long vram = 0x04000000;

} // namespace gemodel
