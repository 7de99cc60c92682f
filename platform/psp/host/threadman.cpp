// Host stand-in for the console's thread manager, as far as colv uses it: named threads, one
// callback and the callback-processing sleep.
#include "host.h"

#include <pspthreadman.h>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct threadrec {
    std::string name;
    SceKernelThreadEntry entry;
    int priority;
    int stacksize;
    bool asleep = false;
    std::vector<char> args; // the start's argument block, copied as the console does
};

// The start-up code and the set-up's constructor create one thread each. The
// one callback is the exit callback, which runs on the thread that made it.
// Threads and the callback share one id space, as on the console.
struct state {
    std::mutex lock;
    std::condition_variable changed;
    SceUID nextid = 1;
    std::map<SceUID, threadrec> threads;
    SceKernelCallbackFunction callback = nullptr;
    void* common = nullptr;
    SceUID callbackid = 0;
    int notified = 0;
};

// Built on first use, because the game's constructors create a thread before
// this file's statics would be initialised; never destroyed, because a
// sleeping thread still waits on it while exit runs the destructors.
state& st()
{
    static state* const s = new state;
    return *s;
}

// Only the console's start-up thread starts threads ("update_thread" from the
// set-up's constructor, then "user_main"), and it runs at priority 32.
constexpr int starter_priority = 32;
// The X client and Mesa run on these threads too and need far deeper stacks
// than the console's own code: never give a thread less than the host's usual.
constexpr size_t host_min_stack = 8u << 20;

thread_local SceUID self = 0;

void* run(void* arg)
{
    const SceUID id = (SceUID)(intptr_t)arg;
    self = id;
    state& s = st();
    SceKernelThreadEntry entry;
    std::vector<char> args;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        threadrec& t = s.threads.at(id);
        // Linux keeps 15 characters of a thread's name.
        pthread_setname_np(pthread_self(), t.name.substr(0, 15).c_str());
        entry = t.entry;
        args = t.args;
    }
    entry((SceSize)args.size(), args.empty() ? nullptr : args.data());
    return nullptr;
}

} // namespace

extern "C" SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry,
                                        int initPriority, int stackSize, SceUInt attr, void* option)
{
    // No attribute or option changes anything on the host.
    (void)attr;
    (void)option;
    state& s = st();
    std::lock_guard<std::mutex> guard(s.lock);
    const SceUID id = s.nextid++;
    s.threads[id] = threadrec{name, entry, initPriority, stackSize, false, {}};
    return id;
}

// A thread more urgent than its starter runs at once on the console and keeps
// the processor until it waits; the starter here waits for just that, so the
// exit callback is in place before the start returns.
extern "C" int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp)
{
    state& s = st();
    std::unique_lock<std::mutex> guard(s.lock);
    threadrec& t = s.threads.at(thid);
    if (argp && arglen > 0)
        t.args.assign((const char*)argp, (const char*)argp + arglen);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, std::max(host_min_stack, (size_t)t.stacksize));
    pthread_t handle;
    const int failed = pthread_create(&handle, &attr, run, (void*)(intptr_t)thid);
    pthread_attr_destroy(&attr);
    if (failed)
        return -1;
    if (t.priority < starter_priority)
        s.changed.wait(guard, [&] { return s.threads.at(thid).asleep; });
    return 0;
}

extern "C" SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func,
                                          void* arg)
{
    (void)name;
    state& s = st();
    std::lock_guard<std::mutex> guard(s.lock);
    s.callback = func;
    s.common = arg;
    s.callbackid = s.nextid++;
    return s.callbackid;
}

// Nothing on the host wakes a sleeping thread, so this never returns. The
// callback runs here, outside the lock, so that it may end the process.
extern "C" int sceKernelSleepThreadCB(void)
{
    state& s = st();
    std::unique_lock<std::mutex> guard(s.lock);
    if (self > 0)
        s.threads.at(self).asleep = true;
    s.changed.notify_all();
    for (;;) {
        s.changed.wait(guard, [&] { return s.notified > 0; });
        const int count = s.notified;
        s.notified = 0;
        guard.unlock();
        s.callback(count, 0, s.common);
        guard.lock();
    }
}

namespace host {

bool notifycallback(SceUID cbid)
{
    state& s = st();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (cbid != s.callbackid || !s.callback)
            return false;
        s.notified++;
    }
    s.changed.notify_all();
    return true;
}

} // namespace host
