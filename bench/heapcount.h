// Counts heap allocations made by anything in the process while counting is on.
#pragma once

namespace heapcount {

// Starts counting from zero.
void start();
// Stops counting and returns the number of allocations since start().
long stop();

} // namespace heapcount
