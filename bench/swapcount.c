/* An LD_PRELOAD shim that counts glXSwapBuffers calls into a file, so a script can read a program's frame rate from outside. */
/*
 * COLV_SWAPCOUNT names the file. It holds one unsigned 64-bit count, kept in a
 * shared mapping: a frame costs one store, no system call, and a reader sees
 * the count whenever it looks (`od -An -t u8 FILE`). Every glutSwapBuffers of
 * the handheld stand-in ends in exactly one glXSwapBuffers, so the count is
 * the number of frames presented.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

typedef void (*swapfn)(void*, unsigned long);

static volatile uint64_t* counter;
static uint64_t spare;

static void openfile(void)
{
    const char* path = getenv("COLV_SWAPCOUNT");
    counter = &spare;
    if (!path)
        return;
    const int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0)
        return;
    if (ftruncate(fd, sizeof(uint64_t)) == 0) {
        void* map = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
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
    __atomic_store_n(counter, *counter + 1, __ATOMIC_RELAXED);
}
