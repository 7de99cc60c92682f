/* Handheld platform stand-in: the graphics engine's list queue, as the GL kit feeds it. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Optional arguments of an enqueued list; the kit passes none. */
typedef struct PspGeListArgs PspGeListArgs;

/* Queues the display list at `list` behind those already queued; the engine
   runs it to its END command when `stall` is null. Returns the list's id, or
   a negative error. The engine reads memory, not the processor's data cache:
   write the cache back first. */
int sceGeListEnQueue(const void* list, void* stall, int cbid, PspGeListArgs* arg);
/* With syncType 0, waits until the list `qid` has been drawn. */
int sceGeListSync(int qid, int syncType);
/* With syncType 0, waits until every queued list has been drawn. */
int sceGeDrawSync(int syncType);

#ifdef __cplusplus
}
#endif
