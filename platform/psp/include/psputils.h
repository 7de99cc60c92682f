/* Handheld platform stand-in: the processor's data cache, as seen by the GL kit. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Writes every dirty line of the data cache back to memory, so that the
   graphics engine and the display see what the processor wrote. */
void sceKernelDcacheWritebackAll(void);

#ifdef __cplusplus
}
#endif
