// Host stand-in for the console's thread manager: named threads, priorities at start, callbacks and
// the callback-processing sleep.
#include "host.h"

#include <pspthreadman.h>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum class state { dormant, running, waiting, finished };

struct threadrec {
    std::string name;
    SceKernelThreadEntry entry = nullptr;
    int priority = 0;
    int stacksize = 0;
    SceUInt attr = 0;
    state now = state::dormant;
    std::vector<char> args; // the start's argument block, copied as the console does
};

struct callback {
    std::string name;
    SceKernelCallbackFunction func = nullptr;
    void* common = nullptr;
    SceUID owner = 0;
    int notifycount = 0;
    int notifyarg = 0;
};

// Threads and callbacks share one id space, as on the console.
struct registry {
    std::mutex lock;
    std::condition_variable changed;
    std::map<SceUID, threadrec> threads;
    std::map<SceUID, callback> callbacks;
    SceUID nextid = 1;
};

// Built on first use, because the game's constructors create a thread
// before this file's statics would be initialised; never destroyed, because
// sleeping threads still wait on it while exit runs the destructors.
registry& reg()
{
    static registry* const r = new registry;
    return *r;
}

// Errors: callers only look at the sign.
constexpr int error_argument = -1;
constexpr int error_unknown_id = -2;
constexpr int error_not_dormant = -3;
constexpr int error_no_thread = -4;

// The console's module start thread and "user_main" run at priority 32.
constexpr int default_priority = 32;
constexpr int lowest_priority = 126;
// The X client and Mesa run on these threads too and need far deeper stacks
// than the console's own code: never give a thread less than the host's usual.
constexpr size_t host_min_stack = 8u << 20;

thread_local SceUID self = 0;

// A thread the thread manager did not start (the process's first thread)
// gets its record the first time it asks for something.
SceUID selfid(registry& r)
{
    if (self == 0) {
        self = r.nextid++;
        threadrec& t = r.threads[self];
        t.name = "start";
        t.priority = default_priority;
        t.now = state::running;
    }
    return self;
}

void* run(void* arg)
{
    const SceUID id = (SceUID)(intptr_t)arg;
    self = id;
    registry& r = reg();
    SceKernelThreadEntry entry;
    SceSize arglen;
    void* argp;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        threadrec& t = r.threads[id];
        // Linux keeps 15 characters of a thread's name.
        pthread_setname_np(pthread_self(), t.name.substr(0, 15).c_str());
        entry = t.entry;
        arglen = (SceSize)t.args.size();
        argp = t.args.empty() ? nullptr : t.args.data();
    }
    entry(arglen, argp);
    {
        std::lock_guard<std::mutex> guard(r.lock);
        r.threads[id].now = state::finished;
    }
    r.changed.notify_all();
    return nullptr;
}

} // namespace

extern "C" SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry,
                                        int initPriority, int stackSize, SceUInt attr, void* option)
{
    (void)option;
    if (!name || !entry || initPriority < 1 || initPriority > lowest_priority || stackSize < 0)
        return error_argument;
    registry& r = reg();
    std::lock_guard<std::mutex> guard(r.lock);
    const SceUID id = r.nextid++;
    threadrec& t = r.threads[id];
    t.name = name;
    t.entry = entry;
    t.priority = initPriority;
    t.stacksize = stackSize;
    t.attr = attr;
    return id;
}

// A thread more urgent than its starter runs at once on the console and
// keeps the processor until it waits or ends; the starter here waits for
// just that, so what the new thread sets up is in place when the start returns.
extern "C" int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp)
{
    registry& r = reg();
    std::unique_lock<std::mutex> guard(r.lock);
    const SceUID starter = selfid(r);
    auto found = r.threads.find(thid);
    if (found == r.threads.end())
        return error_unknown_id;
    threadrec& t = found->second;
    if (t.now != state::dormant)
        return error_not_dormant;
    if (argp && arglen > 0)
        t.args.assign((const char*)argp, (const char*)argp + arglen);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, std::max(host_min_stack, (size_t)t.stacksize));
    t.now = state::running;
    pthread_t handle;
    const int failed = pthread_create(&handle, &attr, run, (void*)(intptr_t)thid);
    pthread_attr_destroy(&attr);
    if (failed) {
        t.now = state::dormant;
        return error_no_thread;
    }
    if (t.priority < r.threads[starter].priority)
        r.changed.wait(guard, [&] { return r.threads[thid].now != state::running; });
    return 0;
}

extern "C" SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func,
                                          void* arg)
{
    if (!name || !func)
        return error_argument;
    registry& r = reg();
    std::lock_guard<std::mutex> guard(r.lock);
    const SceUID id = r.nextid++;
    callback& c = r.callbacks[id];
    c.name = name;
    c.func = func;
    c.common = arg;
    c.owner = selfid(r);
    return id;
}

// Nothing on the host wakes a sleeping thread, so this never returns. Each
// callback runs on this thread outside the lock, so it may end the process
// or cause further callbacks.
extern "C" int sceKernelSleepThreadCB(void)
{
    registry& r = reg();
    std::unique_lock<std::mutex> guard(r.lock);
    const SceUID id = selfid(r);
    for (;;) {
        r.threads[id].now = state::waiting;
        r.changed.notify_all();
        auto due = r.callbacks.end();
        r.changed.wait(guard, [&] {
            due = std::find_if(r.callbacks.begin(), r.callbacks.end(), [&](const auto& c) {
                return c.second.owner == id && c.second.notifycount > 0;
            });
            return due != r.callbacks.end();
        });
        const SceUID cbid = due->first;
        const callback c = due->second;
        due->second.notifycount = 0;
        due->second.notifyarg = 0;
        r.threads[id].now = state::running;
        guard.unlock();
        // As on the console, a callback that returns non-zero is deleted.
        const int result = c.func(c.notifycount, c.notifyarg, c.common);
        guard.lock();
        if (result != 0)
            r.callbacks.erase(cbid);
    }
}

namespace host {

bool notifycallback(SceUID cbid, int arg)
{
    registry& r = reg();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto found = r.callbacks.find(cbid);
        if (found == r.callbacks.end())
            return false;
        found->second.notifycount++;
        found->second.notifyarg = arg;
    }
    r.changed.notify_all();
    return true;
}

} // namespace host
