/* Handheld platform stand-in: the file service, as far as standard output goes. */
#pragma once

#include "psptypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes `size` bytes to the open file `fd` (1 is standard output); returns the bytes written or a
   negative error. */
int sceIoWrite(SceUID fd, const void* data, SceSize size);

#ifdef __cplusplus
}
#endif
