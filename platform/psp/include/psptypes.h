/* Handheld platform stand-in: the basic types the console's services use. */
#pragma once

typedef unsigned int SceSize;
typedef int SceUID;
typedef unsigned int SceUInt;
