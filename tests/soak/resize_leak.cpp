// A colv-desktop whose frame callback leaks 512 bytes at each new window size.
#include <GL/glut.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void __real__Z6renderv();

// What a careless per-size cache would lose: a block the size of a few
// matrices and a viewport, written (so it is resident) and then forgotten.
static const size_t LEAK_BYTES = 512;
static void* volatile sink;
static int leaks;

static void tell()
{
    fprintf(stderr, "resize leak: %d blocks of %zu bytes\n", leaks, LEAK_BYTES);
}

extern "C" void __wrap__Z6renderv()
{
    static int width = -1, height = -1;
    int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    if (w != width || h != height) {
        if (width < 0)
            atexit(tell);
        width = w;
        height = h;
        void* block = malloc(LEAK_BYTES);
        memset(block, leaks & 0xff, LEAK_BYTES);
        sink = block;
        sink = nullptr;
        leaks++;
    }
    __real__Z6renderv();
}
