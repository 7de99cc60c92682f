// A scripted clock and random generator, linked into test binaries in place of the C library's.
#include "tests/support/fake_libc.h"

#include <cstdlib>
#include <vector>

namespace {
time_t now = 1000;
std::vector<int> script = {0};
size_t next = 0;
int ntime = 0;
int nrand = 0;
} // namespace

extern "C" time_t time(time_t* out) noexcept
{
    ntime++;
    if (out)
        *out = now;
    return now;
}

extern "C" int rand(void) noexcept
{
    nrand++;
    const int v = script[next < script.size() ? next : script.size() - 1];
    if (next < script.size())
        next++;
    return v;
}

namespace fake {

void settime(time_t t)
{
    now = t;
}

void setrand(std::initializer_list<int> values)
{
    script.assign(values);
    if (script.empty())
        script.push_back(0);
    next = 0;
}

int timecalls()
{
    return ntime;
}

int randcalls()
{
    return nrand;
}

void reset()
{
    now = 1000;
    script = {0};
    next = 0;
    ntime = 0;
    nrand = 0;
}

} // namespace fake
