/* Handheld platform stand-in: the system's utility services (the clock, the data cache). */
#pragma once

#include "psptypes.h"

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Seconds since 1970 from the system clock; also stored through `t` when it is not null. */
time_t sceKernelLibcTime(time_t* t);

/* Writes every dirty line of the data cache back to memory, so that the
   graphics engine and the display see what the processor wrote. */
void sceKernelDcacheWritebackAll(void);

#ifdef __cplusplus
}
#endif
