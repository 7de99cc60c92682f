// A scripted clock and random generator, linked into test binaries in place of the C library's.
#pragma once

#include <ctime>
#include <vector>

namespace fake {

// time() returns this; it never moves on its own.
void settime(time_t now);
// time() returns these values in order, one per call, then repeats the last one:
// for a clock that ticks between two readings inside one call.
void settimes(const std::vector<time_t>& values);
// rand() returns these values in order, then counts up from the last one
// (last + 1, last + 2, ...), so a loop that redraws until the values differ
// always ends, even when a test scripted fewer values than it used.
void setrand(const std::vector<int>& values);
// How often each has been called since the last reset().
int timecalls();
int randcalls();
// Whether time() has been called at all in this process, reset() or not:
// state that lives in function-local statics starts with the first reading.
bool clockeverread();
// A second later than any time() has returned in this process: a clock set
// to it is past every second that state kept from earlier readings can hold.
time_t newsecond();
void reset();

} // namespace fake
