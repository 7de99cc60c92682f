/* Console start-up: bss, static constructors, the main thread "user_main" and exit. */
#include "runtime.h"

#include <pspkernel.h>

#include <stddef.h>

/* Bounds set by the linker script. */
extern char __bss_start[];
extern char _end[];
typedef void (*table_function)(void);
extern table_function __ctors_start[];
extern table_function __ctors_end[];
extern table_function __dtors_start[];
extern table_function __dtors_end[];

int main(int argc, char** argv);

/* The system's argument block is a run of NUL-terminated strings; more than
   this many are dropped rather than overflowing the vector. */
#define MAX_ARGS 16

static char* argv_storage[MAX_ARGS + 1];

/* Last to first, the reverse of construction order. */
static void run_destructors(void)
{
    for (table_function* f = __dtors_end; f > __dtors_start;)
        (*--f)();
}

static int split_arguments(SceSize length, char* block)
{
    int argc = 0;
    SceSize at = 0;
    while (at < length && argc < MAX_ARGS) {
        argv_storage[argc++] = block + at;
        while (at < length && block[at] != '\0')
            ++at;
        ++at;
    }
    argv_storage[argc] = NULL;
    return argc;
}

static int user_main(SceSize args, void* argp)
{
    int argc = split_arguments(args, (char*)argp);
    atexit(run_destructors);
    exit(main(argc, argv_storage));
    return 0;
}

/* Called from _start with the global pointer set. The table is run from its
   last entry to its first, as the platform's start-up code does: the set-up
   unit is linked ahead of the game, so the game's initialiser runs first. */
int colv_console_start(SceSize args, void* argp)
{
    for (char* p = __bss_start; p < _end; ++p)
        *(volatile char*)p = 0;
    for (table_function* f = __ctors_end; f > __ctors_start;)
        (*--f)();
    SceUID thread = sceKernelCreateThread("user_main", user_main, 32, 0x40000, 0x80000000u, NULL);
    if (thread >= 0)
        sceKernelStartThread(thread, args, argp);
    return 0;
}
