// Windows: keeps freeglut from taking an X display name for a Windows display device.
//
// freeglut reads DISPLAY on every system and, on Windows, asks CreateDC for a
// device of that name to learn the screen's size, warning on standard error
// when there is none ("fgPlatformInitialize: CreateDC failed, Screen size
// info may be incorrect"). Windows itself never sets DISPLAY; it is set where
// X programs run beside Windows ones: under Wine, which hands the Unix
// environment on (DISPLAY=:0), and on Windows machines with an X server for
// Cygwin, MSYS2 or WSL. It never names a Windows device, and freeglut has the
// screen's size from GetSystemMetrics already, so it is dropped from this
// process's environment before main and glutInit run. Wine's own X driver
// reads the Unix environment, which this does not touch.
#include <cstdlib>

namespace {
[[maybe_unused]] const int display_dropped = _putenv("DISPLAY=");
}
