/* An LD_PRELOAD shim that counts glXSwapBuffers calls into a file: a program's frame rate. */
/*
 * COLV_SWAPCOUNT names the file. It holds two unsigned 64-bit counts, kept in
 * a shared mapping so a reader sees them whenever it looks (`od -An -t u8
 * FILE`): the swaps, and the late swaps, those that came more than one and a
 * half sixtieths of a second after the one before (a vertical blank missed).
 * A frame costs a clock read and two stores, no system call. Every
 * glutSwapBuffers of the handheld stand-in ends in exactly one
 * glXSwapBuffers, so the first count is the number of frames presented.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef void (*swapfn)(void*, unsigned long);

static volatile uint64_t* counter; /* [0] swaps, [1] late swaps */
static uint64_t spare[2];
static int64_t last;

static void openfile(void)
{
    const char* path = getenv("COLV_SWAPCOUNT");
    counter = spare;
    if (!path)
        return;
    const int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, 2 * sizeof(uint64_t)) == 0) {
        void* map = mmap(NULL, 2 * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED)
            counter = map;
    }
    close(fd);
}

/* Display* and GLXDrawable, without pulling in the X headers. */
void glXSwapBuffers(void* display, unsigned long drawable)
{
    static swapfn real;
    if (!real) {
        real = (swapfn)dlsym(RTLD_NEXT, "glXSwapBuffers");
        openfile();
    }
    real(display, drawable);
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t now = (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
    if (last && now - last > 1000000000 / 40)
        __atomic_store_n(&counter[1], counter[1] + 1, __ATOMIC_RELAXED);
    last = now;
    __atomic_store_n(&counter[0], counter[0] + 1, __ATOMIC_RELAXED);
}
