/* Handheld platform stand-in: the load and exit service. */
#pragma once

#include "psptypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The system runs this callback when the user asks it to quit the game. */
int sceKernelRegisterExitCallback(SceUID cbid);
/* Ends the game and hands control back to the system; does not return. */
void sceKernelExitGame(void);

#ifdef __cplusplus
}
#endif
