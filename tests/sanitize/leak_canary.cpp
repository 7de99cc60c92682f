// In a copy of colv-desktop for one test: the frame leaks a block, which LeakSanitizer must report.
#include <cstdlib>

extern "C" void __real__Z6renderv();

// The first frame drops its only pointer to a fresh block. The leak happens
// inside glutMainLoop, under the GL and GLUT libraries' frames, as a leak of
// the game's own would: the suppressions must not hide it.
static void* volatile sink;

extern "C" void __wrap__Z6renderv()
{
    static bool leaked = false;
    if (!leaked) {
        leaked = true;
        sink = malloc(4096);
        sink = nullptr;
    }
    __real__Z6renderv();
}
