// The clock the bench programs link in place of the C library's time().
#pragma once

#include <ctime>

namespace benchclock {

// time() returns this. It stands still unless a bench moves it, so the
// gravity timer's first call sets its second and no later call ever steps:
// a frame's game steps are then the clock read and match resolution.
extern time_t now;

} // namespace benchclock
