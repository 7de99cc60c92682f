/* Preloaded into sanitized test runs: keeps Mesa's GL driver mapped until the process ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

/*
 * At exit, freeglut closes the X display and Mesa unloads its driver
 * (dlclose of .../dri/swrast_dri.so) before LeakSanitizer looks at the heap.
 * The driver's own globals, which still point at its allocations, are gone
 * by then, and its code addresses no longer name a module, so every block it
 * kept shows as a leak from "<unknown module>" that no suppression can name.
 * Loading drivers with RTLD_NODELETE keeps them mapped: their globals stay
 * roots and what remains is reported against swrast_dri.so, where
 * tests/lsan.supp can name it. Any other library is loaded unchanged.
 */
void* dlopen(const char* file, int mode)
{
    static void* (*next)(const char*, int);
    if (!next)
        next = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    if (file && strstr(file, "_dri.so"))
        mode |= RTLD_NODELETE;
    return next(file, mode);
}
