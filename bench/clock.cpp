// A clock that stands still unless a bench moves it: time() for the bench programs.
#include "bench/clock.h"

namespace benchclock {
time_t now = 1000;
} // namespace benchclock

extern "C" time_t time(time_t* out) noexcept
{
    if (out)
        *out = benchclock::now;
    return benchclock::now;
}
