/* Handheld platform stand-in: the thread manager (threads, callbacks, the callback sleep). */
#pragma once

#include "psptypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*SceKernelThreadEntry)(SceSize args, void* argp);
typedef int (*SceKernelCallbackFunction)(int arg1, int arg2, void* common);

/* Returns a thread id >= 0, or a negative error. Smaller priorities are more urgent. */
SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int initPriority,
                             int stackSize, SceUInt attr, void* option);
int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp);
/* The callback runs on the thread that created it, while that thread sleeps in
   sceKernelSleepThreadCB. */
SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func, void* arg);
int sceKernelSleepThreadCB(void);

#ifdef __cplusplus
}
#endif
