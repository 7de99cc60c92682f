// A scripted clock and random generator, linked into test binaries in place of the C library's.
#pragma once

#include <ctime>
#include <initializer_list>

namespace fake {

// time() returns this; it never moves on its own.
void settime(time_t now);
// rand() returns these values in order, then repeats the last one.
void setrand(std::initializer_list<int> values);
// How often each has been called since the last reset().
int timecalls();
int randcalls();
void reset();

} // namespace fake
