// Host stand-in for the console's start-up code: "user_main", the system's signal watch and the
// module record's link-time symbols.
#include "host.h"

#include <pspthreadman.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

// The record's pointers need addresses fixed at link time (colv is linked
// without PIE). On the console the toolchain's linker script bounds the
// export and import tables; the host's dynamic linker resolves the services,
// so both tables are empty here, and the global pointer has no use on this
// processor but must still name a place in the small data.
asm(R"(
    .pushsection .rodata.colv_lib_ent,"a"
    .globl __lib_ent_top
    .globl __lib_ent_bottom
__lib_ent_top:
__lib_ent_bottom:
    .popsection
    .pushsection .rodata.colv_lib_stub,"a"
    .globl __lib_stub_top
    .globl __lib_stub_bottom
__lib_stub_top:
__lib_stub_bottom:
    .popsection
    .pushsection .data
    .globl _gp
_gp:
    .popsection
)");

namespace {

sigset_t quitsignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// Runs before every other constructor, so that every thread (the game's
// constructors start one) inherits the block, and the first thread alone
// takes SIGTERM and SIGINT, with sigwait, as the system's quit request.
__attribute__((constructor(101))) void blockquitsignals()
{
    const sigset_t set = quitsignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

struct mainargs {
    int argc;
    char** argv;
};

} // namespace

extern "C" int __real_main(int argc, char** argv);

namespace {

// As on the console, main's result goes to exit, which runs the game's
// destructors.
int usermain(SceSize, void* argp)
{
    const mainargs* args = static_cast<const mainargs*>(argp);
    exit(__real_main(args->argc, args->argv));
}

} // namespace

// colv is linked with --wrap=main: the C runtime enters here once the static
// constructors have run, and the first thread becomes the system.
extern "C" int __wrap_main(int argc, char** argv)
{
    const mainargs args = {argc, argv};
    const SceUID id =
        sceKernelCreateThread("user_main", usermain, 32, 0x40000, 0x80000000, nullptr);
    if (id < 0 || sceKernelStartThread(id, sizeof args, (void*)&args) < 0) {
        // Not exit: the game's destructors would report a normal end.
        fprintf(stderr, "colv: cannot start the main thread\n");
        _exit(EXIT_FAILURE);
    }
    const sigset_t set = quitsignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) == 0)
            host::requestquit();
    }
}
