// Reads the stand-in's pad on request, for the key-table test: each line on standard input asks for
// one sample.
#include "platform/psp/host/host.h"

#include <pspctrl.h>

#include <X11/Xlib.h>

#include <cstdio>

// The probe has no GL kit: the pad reads the keyboard through its own connection.
Display* host::display()
{
    static Display* const connection = XOpenDisplay(nullptr);
    return connection;
}

int main()
{
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        SceCtrlData sample = {};
        const int read = sceCtrlReadBufferPositive(&sample, 1);
        std::printf("%d %04x %u %u\n", read, sample.Buttons, (unsigned)sample.Lx,
                    (unsigned)sample.Ly);
        std::fflush(stdout);
    }
    return 0;
}
