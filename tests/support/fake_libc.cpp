// A scripted clock and random generator, linked into test binaries in place of the C library's.
#include "tests/support/fake_libc.h"

#include <cstdlib>
#include <vector>

namespace {
std::vector<time_t> clockscript = {1000};
size_t nextclock = 0;
std::vector<int> script = {0};
size_t next = 0;
int after = 0; // how far past the end of the script rand() has counted
int ntime = 0;
int nrand = 0;
bool everread = false;
time_t latest = 0; // the latest second time() has returned
} // namespace

extern "C" time_t time(time_t* out) noexcept
{
    ntime++;
    const time_t now = clockscript[nextclock];
    if (nextclock + 1 < clockscript.size())
        nextclock++;
    if (!everread || now > latest)
        latest = now;
    everread = true;
    if (out)
        *out = now;
    return now;
}

extern "C" int rand(void) noexcept
{
    nrand++;
    if (next < script.size())
        return script[next++];
    return script.back() + ++after;
}

namespace fake {

void settime(time_t t)
{
    clockscript.assign(1, t);
    nextclock = 0;
}

void settimes(const std::vector<time_t>& values)
{
    clockscript = values;
    if (clockscript.empty())
        clockscript.push_back(1000);
    nextclock = 0;
}

void setrand(const std::vector<int>& values)
{
    script = values;
    if (script.empty())
        script.push_back(0);
    next = 0;
    after = 0;
}

int timecalls()
{
    return ntime;
}

int randcalls()
{
    return nrand;
}

bool clockeverread()
{
    return everread;
}

time_t newsecond()
{
    return everread ? latest + 1 : clockscript[nextclock];
}

void reset()
{
    settime(1000);
    setrand({0});
    ntime = 0;
    nrand = 0;
}

} // namespace fake
