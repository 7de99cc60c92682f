// The handheld module's set-up: its record, the quit-request thread and the hand-back.
#include <pspkernel.h>

#include <cstddef>

// Read by the system's loader from the executable; user mode, version 1.0.
extern "C" __attribute__((section(".rodata.sceModuleInfo"), used))
const _scemoduleinfo module_info = {
    .modattribute = 0x0000,
    .modversion = {0, 1},
    .modname = "colv",
    .terminal = 0,
    .gp_value = _gp,
    .ent_top = __lib_ent_top,
    .ent_end = __lib_ent_bottom,
    .stub_top = __lib_stub_top,
    .stub_end = __lib_stub_bottom,
};

static int exit_callback(int, int, void*)
{
    sceKernelExitGame();
    return 0;
}

// The system delivers the exit callback only to the thread that created it,
// and only while that thread sleeps in the callback-processing sleep.
static int update_thread(SceSize, void*)
{
    int cbid = sceKernelCreateCallback("Exit Callback", exit_callback, NULL);
    sceKernelRegisterExitCallback(cbid);
    sceKernelSleepThreadCB();
    return 0;
}

// Runs from the start-up code's constructor table, after the game's own
// initialiser and before the main thread exists. Priority 17 is more urgent
// than the main thread's 32, so the callback is in place before play starts.
__attribute__((constructor)) static void setup_callbacks(void)
{
    int id = sceKernelCreateThread("update_thread", update_thread, 17, 4000, 0, NULL);
    if (id < 0)
        return;
    sceKernelStartThread(id, 0, NULL);
}

// Only reached if main ever returned and exit ran the destructors.
__attribute__((destructor)) static void back_to_kernel(void)
{
    sceKernelExitGame();
}
