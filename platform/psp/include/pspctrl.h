/* Handheld platform stand-in: the controller service and its button bits. */
#pragma once

#include "psptypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One pad sample, 16 bytes: only Buttons is read by the game. */
typedef struct SceCtrlData {
    unsigned int TimeStamp;
    unsigned int Buttons; /* a set bit means held */
    unsigned char Lx;
    unsigned char Ly;
    unsigned char Rsrv[6];
} SceCtrlData;

enum PspCtrlButtons {
    PSP_CTRL_SELECT = 0x0001,
    PSP_CTRL_START = 0x0008,
    PSP_CTRL_UP = 0x0010,
    PSP_CTRL_RIGHT = 0x0020,
    PSP_CTRL_DOWN = 0x0040,
    PSP_CTRL_LEFT = 0x0080,
    PSP_CTRL_LTRIGGER = 0x0100,
    PSP_CTRL_RTRIGGER = 0x0200,
    PSP_CTRL_TRIANGLE = 0x1000,
    PSP_CTRL_CIRCLE = 0x2000,
    PSP_CTRL_CROSS = 0x4000,
    PSP_CTRL_SQUARE = 0x8000,
};

enum PspCtrlMode {
    PSP_CTRL_MODE_DIGITAL = 0,
    PSP_CTRL_MODE_ANALOG = 1,
};

/* The buttons' changes since the last read of the latch: uiMake holds the
   buttons pressed since then, uiBreak those released; uiPress and uiRelease
   the buttons held and not held now. */
typedef struct SceCtrlLatch {
    unsigned int uiMake;
    unsigned int uiBreak;
    unsigned int uiPress;
    unsigned int uiRelease;
} SceCtrlLatch;

int sceCtrlSetSamplingCycle(int cycle);
int sceCtrlSetSamplingMode(int mode);
/* Fills `pad` with the buttons held now; returns the samples read or a negative error. */
int sceCtrlReadBufferPositive(SceCtrlData* pad, int count);
/* Like sceCtrlReadBufferPositive, but neither waits for a sample nor takes
   it from the next reader. */
int sceCtrlPeekBufferPositive(SceCtrlData* pad, int count);
/* Copies the latch and empties it; returns the samples taken since the last
   read, or a negative error. */
int sceCtrlReadLatch(SceCtrlLatch* latch);

#ifdef __cplusplus
}
#endif
