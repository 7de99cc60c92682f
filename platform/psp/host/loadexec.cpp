// Host stand-in for the console's load and exit service: the exit callback, the quit request and
// the end of the game.
#include "host.h"

#include <psploadexec.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// Set by the game's exit-callback thread, read by whichever thread carries
// the quit request (the game's thread for Escape and the window, the first
// thread for signals).
std::atomic<SceUID> exitcallback{0};

} // namespace

extern "C" int sceKernelRegisterExitCallback(SceUID cbid)
{
    exitcallback = cbid;
    return 0;
}

// The console takes the game away without running any of its code again,
// so no destructor or atexit handler runs here; only what the game already
// printed is passed on.
extern "C" void sceKernelExitGame(void)
{
    fflush(nullptr);
    _exit(0);
}

namespace host {

void requestquit()
{
    const SceUID cbid = exitcallback;
    if (cbid > 0 && notifycallback(cbid))
        return;
    // A game without an exit callback cannot answer: on the host, where a
    // quit request must always work, the system ends the game itself.
    sceKernelExitGame();
}

} // namespace host
