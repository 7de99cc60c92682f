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
/* Puts the calling thread to sleep for at least `delay` microseconds. */
int sceKernelDelayThread(SceUInt delay);

/* What the thread manager tells about a thread; set `size` before asking. */
typedef struct SceKernelThreadInfo {
    SceSize size;
    char name[32];
    SceUInt attr;
    int status;
    SceKernelThreadEntry entry;
    void* stack;
    int stackSize;
    void* gpReg;
    int initPriority;
    int currentPriority;
    int waitType;
    SceUID waitId;
    int wakeupCount;
    int exitStatus;
    unsigned int runClocks[2];
    SceUInt intrPreemptCount;
    SceUInt threadPreemptCount;
    SceUInt releaseCount;
} SceKernelThreadInfo;

/* What the thread manager tells about a callback; set `size` before asking. */
typedef struct SceKernelCallbackInfo {
    SceSize size;
    char name[32];
    SceUID threadId;
    SceKernelCallbackFunction callback;
    void* common;
    int notifyCount;
    int notifyArg;
} SceKernelCallbackInfo;

/* Kinds of thread-manager object, as sceKernelGetThreadmanIdType names them. */
enum SceKernelIdListType {
    SCE_KERNEL_TMID_Thread = 1,
    SCE_KERNEL_TMID_Callback = 8,
};

SceUID sceKernelGetThreadId(void);
int sceKernelReferThreadStatus(SceUID thid, SceKernelThreadInfo* info);
int sceKernelReferCallbackStatus(SceUID cbid, SceKernelCallbackInfo* info);
/* Lists up to `readbufsize` ids of one kind; `idcount` gets how many exist. */
int sceKernelGetThreadmanIdList(enum SceKernelIdListType type, SceUID* readbuf, int readbufsize,
                                int* idcount);
/* The kind of object an id names, or a negative error. */
int sceKernelGetThreadmanIdType(SceUID uid);
/* Queues the callback with `arg2` for its thread's next callback-processing wait. */
int sceKernelNotifyCallback(SceUID cbid, int arg2);

#ifdef __cplusplus
}
#endif
