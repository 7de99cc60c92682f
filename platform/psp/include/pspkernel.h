/* Handheld platform stand-in: the kernel services in one include. */
#pragma once

#include "psploadexec.h"
#include "pspmoduleinfo.h"
#include "pspthreadman.h"
#include "psptypes.h"
