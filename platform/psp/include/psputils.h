/* Handheld platform stand-in: the system's utility services (the clock). */
#pragma once

#include "psptypes.h"

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Seconds since 1970 from the system clock; also stored through `t` when it is not null. */
time_t sceKernelLibcTime(time_t* t);

#ifdef __cplusplus
}
#endif
