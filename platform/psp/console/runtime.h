/* The console runtime's own declarations, shared by its units. */
#pragma once

#include <psptypes.h>

int atexit(void (*function)(void));
void exit(int status) __attribute__((noreturn));
int colv_console_start(SceSize args, void* argp);
