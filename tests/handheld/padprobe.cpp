// Reads the stand-in's pad on request, for the key-table test: each line on standard input asks for
// one sample.
#include <pspctrl.h>

#include <cstdio>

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
