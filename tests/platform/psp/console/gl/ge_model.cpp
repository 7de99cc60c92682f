// The recording console behind the GL kit's host tests: a model of the graphics engine that walks
// each list, the display, the data cache and the pad latch.
#include "ge_model.h"

#include <pspctrl.h>
#include <pspdisplay.h>
#include <pspge.h>
#include <psputils.h>

#include <cstring>

// The linker's bounds of zero-initialised data, where the kit's lists and
// vertices live: what the data cache could hold back from the engine.
extern "C" char __bss_start[];
// The linker's end of the zero-initialised data; bytes from __bss_start up to here are the only
// ones the model reads through the write-back snapshot rather than live.
extern "C" char _end[];

namespace gemodel {
namespace {

// Every console call the kit made, in call order, until reset() clears it.
std::vector<event> journal;
// One walked list per sceGeListEnQueue, in enqueue order.
std::vector<list> seenlists;
// Button masks that sceCtrlReadLatch hands out one per read; latchnext indexes the next one, and
// reads past the end report zero.
std::vector<unsigned int> latchscript;
size_t latchnext = 0;
// Id returned by the next enqueue; ids start at 1 and rise by one per list.
int nextlist = 1;

// Memory as the engine sees it: zero-initialised data as of the last
// write-back; nothing was written back at the start.
std::vector<unsigned char> writtenback;

// Records one call; arguments a call does not pass stay zero.
void add(what kind, long a = 0, long b = 0, long c = 0, long d = 0)
{
    journal.push_back(event{kind, {a, b, c, d}});
}

// Reads memory the way the engine would see it, and notes whether anything it read differed from
// what the processor holds now.
struct reader {
    bool fresh = true; // every byte read equals memory now

    // Inside the zero-initialised data the bytes come from the last write-back snapshot, or are
    // zero where the snapshot is shorter (it is empty before the first write-back), and any
    // difference from live memory clears fresh; anything outside that range, such as the stack, is
    // read live.
    void bytes(unsigned int address, void* out, size_t n)
    {
        // The engine's 32-bit address is used as a host pointer as it is.
        const char* live = reinterpret_cast<const char*>(static_cast<unsigned long>(address));
        if (live >= __bss_start && live + n <= _end) {
            const size_t at = static_cast<size_t>(live - __bss_start);
            if (writtenback.size() >= at + n)
                std::memcpy(out, writtenback.data() + at, n);
            else
                std::memset(out, 0, n);
            if (std::memcmp(out, live, n) != 0)
                fresh = false;
        } else {
            std::memcpy(out, live, n);
        }
    }

    // Reads one command or vertex word in host byte order.
    unsigned int word(unsigned int address)
    {
        unsigned int w;
        bytes(address, &w, 4);
        return w;
    }
};

// An argument holds the top 24 bits of a float: 0x3f8000 shifted left by 8 gives the bits
// 0x3f800000, which is 1.0.
double float24(unsigned int argument)
{
    const unsigned int bits = argument << 8;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Engine registers for one walk: every walk starts from identity matrices and a zero viewport, so
// a list only draws correctly when it uploads its own. World and view are 3-row by 4-column
// matrices stored column by column, the last column the translation; projection is 4 by 4, also by
// columns.
struct engine {
    state st;
    unsigned int base = 0, vtype = 0, vaddr = 0;
    double world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    double view[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    double proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Upload cursors: the next entry each matrix data command writes.
    int worldat = 0, viewat = 0, projat = 0;
    double scale[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
    double offset[2] = {0, 0};
    // Indexed by command number, so it needs room up to 0x28.
    unsigned int enables[0x29] = {};

    // A raw vertex is 16 bytes: a colour word with red in its low byte, then x, y, z as floats.
    // With bit 23 of the vertex type set the position is already in pixels and passes through with
    // w 1; otherwise it goes world, view, projection, is divided by w, then scaled, centred and
    // shifted by the screen offset.
    vertex transform(const unsigned char* raw) const
    {
        unsigned int colour;
        float pos[3];
        std::memcpy(&colour, raw, 4);
        std::memcpy(pos, raw + 4, 12);
        // A colour word 0xff0000ff gives red 255, green 0, blue 0, alpha 255.
        vertex v{colour & 0xff, colour >> 8 & 0xff, colour >> 16 & 0xff, colour >> 24, 0, 0, 0, 1};
        if (vtype & 1u << 23) {
            v.x = pos[0];
            v.y = pos[1];
            v.z = pos[2];
            return v;
        }
        double wp[3], vp[3], clip[4];
        for (int r = 0; r < 3; r++)
            wp[r] =
                world[r] * pos[0] + world[3 + r] * pos[1] + world[6 + r] * pos[2] + world[9 + r];
        for (int r = 0; r < 3; r++)
            vp[r] = view[r] * wp[0] + view[3 + r] * wp[1] + view[6 + r] * wp[2] + view[9 + r];
        for (int r = 0; r < 4; r++)
            clip[r] = proj[r] * vp[0] + proj[4 + r] * vp[1] + proj[8 + r] * vp[2] + proj[12 + r];
        v.w = clip[3];
        v.x = centre[0] + scale[0] * clip[0] / clip[3] - offset[0];
        v.y = centre[1] + scale[1] * clip[1] / clip[3] - offset[1];
        v.z = centre[2] + scale[2] * clip[2] / clip[3];
        return v;
    }
};

// Decodes each word as a command in its top 8 bits and a 24-bit argument, recording every draw
// with the state current at it, and stops at command 0x0c; the list counts as finished only when
// the word just before that was 0x0f.
list walk(unsigned int address)
{
    list out;
    out.address = address;
    reader mem;
    engine e;
    unsigned int pc = address;
    // Starts as a command no list can send, so a list that opens with 0x0c is not finished.
    unsigned int previous = 0xff;
    // A list that never ends is cut off rather than walked for ever.
    for (int n = 0; n < (1 << 20); n++) {
        const unsigned int w = mem.word(pc);
        pc += 4;
        // The ending word is counted too.
        out.words++;
        const unsigned int cmd = w >> 24, arg = w & 0xffffff;
        state& st = e.st;
        if (cmd == 0x0c) {
            out.finished = previous == 0x0f;
            break;
        }
        switch (cmd) {
        case 0x00:
        case 0x0f:
            break;
        case 0x01:
            // Bits 16 to 19 of the base become address bits 24 to 27: base 0x040000 with argument
            // 0x123456 gives 0x04123456.
            e.vaddr = (e.base & 0x0f0000) << 8 | arg;
            break;
        // The low 16 bits count the vertices, bits 16 to 18 give the primitive; vertices are read
        // 16 bytes apart from the current vertex address, and the state is copied as it stands.
        case 0x04: {
            draw d;
            d.primitive = arg >> 16 & 7;
            d.through = (e.vtype & 1u << 23) != 0;
            d.address = e.vaddr;
            d.with = st;
            for (unsigned int k = 0; k < (arg & 0xffff); k++) {
                unsigned char raw[16];
                mem.bytes(e.vaddr + 16 * k, raw, 16);
                d.vertices.push_back(e.transform(raw));
            }
            // Any vertex type other than this one value is reported as an unknown 0x12, since
            // transform only reads the one layout.
            if ((e.vtype & 0x7fffff) != (7u << 2 | 3u << 7))
                out.unknown.push_back(0x12);
            out.draws.push_back(d);
            break;
        }
        case 0x10:
            e.base = arg;
            break;
        case 0x12:
            e.vtype = arg;
            break;
        case 0x15:
            st.region[0] = arg & 0x3ff;
            st.region[1] = arg >> 10 & 0x3ff;
            break;
        case 0x16:
            st.region[2] = arg & 0x3ff;
            st.region[3] = arg >> 10 & 0x3ff;
            break;
        case 0x1c:
            st.clipping = arg & 1;
            break;
        case 0x23:
            st.depthtest = arg & 1;
            break;
        case 0x17:
        case 0x1d:
        case 0x1e:
        case 0x1f:
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x24:
        case 0x25:
        case 0x27:
        case 0x28: {
            // The flag is worked out again over all of these enables, so clearing one leaves it
            // true while another is still on.
            e.enables[cmd] = arg & 1;
            bool any = false;
            for (unsigned int k :
                 {0x17, 0x1d, 0x1e, 0x1f, 0x20, 0x21, 0x22, 0x24, 0x25, 0x27, 0x28})
                any = any || e.enables[k];
            st.anyotherenable = any;
            break;
        }
        case 0x3a:
            e.worldat = arg % 12;
            break;
        case 0x3b:
            // Successive data words fill successive entries after the cursor command, wrapping at
            // 12.
            e.world[e.worldat++ % 12] = float24(arg);
            break;
        case 0x3c:
            e.viewat = arg % 12;
            break;
        case 0x3d:
            e.view[e.viewat++ % 12] = float24(arg);
            break;
        case 0x3e:
            e.projat = arg % 16;
            break;
        case 0x3f:
            e.proj[e.projat++ % 16] = float24(arg);
            break;
        case 0x42:
        case 0x43:
        case 0x44:
            e.scale[cmd - 0x42] = float24(arg);
            break;
        case 0x45:
        case 0x46:
        case 0x47:
            e.centre[cmd - 0x45] = float24(arg);
            break;
        case 0x4c:
        case 0x4d:
            // The offset is in sixteenths of a pixel: 32 gives 2.0.
            e.offset[cmd - 0x4c] = (arg & 0xffff) / 16.0;
            break;
        case 0x50:
            st.shademode = arg & 1;
            break;
        case 0x9c:
            // The low 24 address bits come from this command and the top 8 from bits 16 to 23 of
            // the width command, so the two may arrive in either order.
            st.framebuffer = (st.framebuffer & 0xff000000) | arg;
            break;
        case 0x9d:
            st.framebuffer = (st.framebuffer & 0xffffff) | (arg >> 16) << 24;
            st.framewidth = arg & 0xffff;
            break;
        case 0x9e:
            st.depthbuffer = (st.depthbuffer & 0xff000000) | arg;
            break;
        case 0x9f:
            st.depthbuffer = (st.depthbuffer & 0xffffff) | (arg >> 16) << 24;
            st.depthwidth = arg & 0xffff;
            break;
        case 0xd2:
            st.frameformat = arg;
            break;
        case 0xd3:
            st.clearmode = arg;
            break;
        case 0xd4:
            st.scissor[0] = arg & 0x3ff;
            st.scissor[1] = arg >> 10 & 0x3ff;
            break;
        case 0xd5:
            st.scissor[2] = arg & 0x3ff;
            st.scissor[3] = arg >> 10 & 0x3ff;
            break;
        case 0xd6:
            st.minz = arg;
            break;
        case 0xd7:
            st.maxz = arg;
            break;
        case 0xde:
            st.depthfunc = arg & 7;
            break;
        case 0xe7:
            // Writes are on when the mask bit is clear.
            st.depthwrites = (arg & 1) == 0;
            break;
        case 0xe8:
        // Accepted and ignored.
        case 0xe9:
            break;
        default:
            // The walk goes on past a command it does not know; the test sees it in unknown.
            out.unknown.push_back(cmd);
            break;
        }
        // Only updated for commands that did not end the list, so it holds the word just before
        // the end.
        previous = cmd;
    }
    // True only if every read from the zero-initialised data matched live memory, meaning the kit
    // wrote the cache back after building the list.
    out.readmemorywritten = mem.fresh;
    return out;
}

} // namespace

const std::vector<event>& events()
{
    return journal;
}

// A filtered copy, in call order.
std::vector<event> eventsof(what kind)
{
    std::vector<event> out;
    for (const event& e : journal)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

const std::vector<list>& lists()
{
    return seenlists;
}

// Leaves the write-back snapshot and the list ids as they are.
void reset()
{
    journal.clear();
    seenlists.clear();
    latchscript.clear();
    latchnext = 0;
}

void scriptlatch(std::vector<unsigned int> makes)
{
    latchscript = std::move(makes);
    latchnext = 0;
}

// func takes 0 to 7; every value above 6 falls into the greater-or-equal case. Function 4 with
// incoming 100 and stored 200 passes.
bool depthpasses(unsigned int func, double incoming, double stored)
{
    switch (func) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return incoming == stored;
    case 3:
        return incoming != stored;
    case 4:
        return incoming < stored;
    case 5:
        return incoming <= stored;
    case 6:
        return incoming > stored;
    default:
        return incoming >= stored;
    }
}

} // namespace gemodel

using gemodel::what;

// Byte by byte and uninstrumented: under AddressSanitizer the data also
// holds the poisoned gaps between variables, which a write-back copies too.
extern "C" __attribute__((no_sanitize("address"))) void sceKernelDcacheWritebackAll(void)
{
    // Copies the whole zero-initialised data as it is now; later walks read this copy.
    std::vector<unsigned char>& copy = gemodel::writtenback;
    copy.resize(static_cast<size_t>(_end - __bss_start));
    for (size_t k = 0; k < copy.size(); k++)
        copy[k] = static_cast<unsigned char>(__bss_start[k]);
    gemodel::add(what::writeback);
}

extern "C" int sceGeListEnQueue(const void* list, void* stall, int cbid, PspGeListArgs* arg)
{
    // The host pointer cut to 32 bits, as the engine would see it.
    const unsigned int address = static_cast<unsigned int>(reinterpret_cast<unsigned long>(list));
    const int id = gemodel::nextlist++;
    // Records whether a stall address and list arguments were given rather than their values.
    gemodel::add(what::enqueue, address, stall != nullptr, cbid, arg != nullptr);
    // The list is walked at once, so it reflects memory and the snapshot as they were at the
    // enqueue.
    gemodel::seenlists.push_back(gemodel::walk(address));
    return id;
}

extern "C" int sceGeListSync(int qid, int syncType)
{
    gemodel::add(what::listsync, qid, syncType);
    return 0;
}

extern "C" int sceGeDrawSync(int syncType)
{
    gemodel::add(what::drawsync, syncType);
    return 0;
}

extern "C" int sceDisplaySetMode(int mode, int width, int height)
{
    gemodel::add(what::setmode, mode, width, height);
    return 0;
}

extern "C" int sceDisplaySetFrameBuf(void* topaddr, int bufferwidth, int pixelformat, int sync)
{
    gemodel::add(what::setframebuf, static_cast<long>(reinterpret_cast<unsigned long>(topaddr)),
                 bufferwidth, pixelformat, sync);
    return 0;
}

extern "C" int sceDisplayWaitVblankStart(void)
{
    gemodel::add(what::waitvblank);
    return 0;
}

extern "C" int sceCtrlSetSamplingCycle(int cycle)
{
    gemodel::add(what::samplingcycle, cycle);
    return 0;
}

extern "C" int sceCtrlSetSamplingMode(int mode)
{
    gemodel::add(what::samplingmode, mode);
    return 0;
}

extern "C" int sceCtrlReadLatch(SceCtrlLatch* latch)
{
    using gemodel::latchnext;
    using gemodel::latchscript;
    // One scripted mask per read, then zero once the script has run out.
    const unsigned int make = latchnext < latchscript.size() ? latchscript[latchnext++] : 0;
    gemodel::add(what::readlatch, make);
    *latch = SceCtrlLatch{make, 0, make, ~make};
    return 1;
}

extern "C" int sceCtrlReadBufferPositive(SceCtrlData* pad, int count)
{
    gemodel::add(what::readbuffer, count);
    // No held buttons are ever reported; it returns the count asked for.
    for (int n = 0; n < count; n++)
        pad[n] = SceCtrlData{};
    return count;
}
