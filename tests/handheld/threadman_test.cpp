// Tests of the host stand-in's thread manager and exit service: threads, priorities at start, and
// callbacks delivered only to a sleeping creator.
#include "platform/psp/host/host.h"

#include <pspkernel.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <latch>
#include <string>

namespace {

std::string threadname()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// What an urgent thread saw before it fell asleep.
struct {
    std::atomic<bool> asleep{false};
    std::string name;
    SceSize arglen = 0;
    std::string args;
} urgent;

int urgentthread(SceSize arglen, void* argp)
{
    urgent.name = threadname();
    urgent.arglen = arglen;
    urgent.args.assign(static_cast<const char*>(argp), arglen);
    urgent.asleep = true;
    sceKernelSleepThreadCB();
    return 0;
}

TEST(ThreadManager, AMoreUrgentThreadRunsUntilItSleepsBeforeTheStartReturns)
{
    const SceUID id = sceKernelCreateThread("urgent_thread", urgentthread, 17, 4000, 0, nullptr);
    ASSERT_GE(id, 0);
    EXPECT_FALSE(urgent.asleep) << "created, not started";
    char block[] = "argument block";
    ASSERT_EQ(sceKernelStartThread(id, sizeof block, block), 0);
    // No wait here: the start itself waited.
    EXPECT_TRUE(urgent.asleep);
    EXPECT_EQ(urgent.name, "urgent_thread");
    EXPECT_EQ(urgent.arglen, sizeof block);
    EXPECT_EQ(urgent.args, std::string("argument block", sizeof block));
    EXPECT_LT(sceKernelStartThread(id, 0, nullptr), 0) << "a thread starts once";
}

TEST(ThreadManager, BadArgumentsAreRefused)
{
    EXPECT_LT(sceKernelCreateThread(nullptr, urgentthread, 17, 4000, 0, nullptr), 0);
    EXPECT_LT(sceKernelCreateThread("t", nullptr, 17, 4000, 0, nullptr), 0);
    EXPECT_LT(sceKernelCreateThread("t", urgentthread, 0, 4000, 0, nullptr), 0);
    EXPECT_LT(sceKernelCreateThread("t", urgentthread, 17, -1, 0, nullptr), 0);
    EXPECT_LT(sceKernelStartThread(-5, 0, nullptr), 0);
    EXPECT_LT(sceKernelCreateCallback("c", nullptr, nullptr), 0);
}

// A thread no more urgent than its starter runs beside it: the start returns
// at once, and the argument block is the thread's own copy.
std::latch* go = nullptr;
std::promise<std::string>* seen = nullptr;

int lessurgentthread(SceSize arglen, void* argp)
{
    go->wait();
    seen->set_value(std::string(static_cast<const char*>(argp), arglen));
    return 0;
}

TEST(ThreadManager, ALessUrgentThreadGetsACopyOfTheArgumentBlock)
{
    std::latch latch(1);
    std::promise<std::string> promise;
    go = &latch;
    seen = &promise;
    const SceUID id = sceKernelCreateThread("worker", lessurgentthread, 40, 0x1000, 0, nullptr);
    char block[] = "original";
    // Would never return if the start waited for a thread that waits for us.
    ASSERT_EQ(sceKernelStartThread(id, sizeof block - 1, block), 0);
    block[0] = 'X';
    latch.count_down();
    EXPECT_EQ(promise.get_future().get(), "original");
}

// The exit callback: made by one thread, run only by that thread and only
// while it sleeps in the callback-processing sleep.
struct {
    std::latch* created = nullptr;
    std::latch* notified = nullptr;
    std::atomic<bool> sleeping{false};
    std::promise<std::string>* ran = nullptr;
    int common = 0;
    SceUID cbid = 0;
} exitcb;

int onexit(int count, int arg, void* common)
{
    std::string what = threadname() + (exitcb.sleeping ? " asleep" : " awake") + " count " +
                       std::to_string(count) + " arg " + std::to_string(arg) +
                       (common == &exitcb.common ? " common" : " other");
    exitcb.ran->set_value(what);
    return 0;
}

int holder(SceSize, void*)
{
    exitcb.cbid = sceKernelCreateCallback("Exit Callback", onexit, &exitcb.common);
    sceKernelRegisterExitCallback(exitcb.cbid);
    exitcb.created->count_down();
    // The quit request comes while this thread is still awake.
    exitcb.notified->wait();
    exitcb.sleeping = true;
    sceKernelSleepThreadCB();
    return 0;
}

TEST(ThreadManager, TheQuitRequestRunsTheExitCallbackOnItsSleepingCreator)
{
    std::latch created(1);
    std::latch notified(1);
    std::promise<std::string> ran;
    exitcb.created = &created;
    exitcb.notified = &notified;
    exitcb.ran = &ran;
    const SceUID id = sceKernelCreateThread("holder", holder, 40, 4000, 0, nullptr);
    ASSERT_EQ(sceKernelStartThread(id, 0, nullptr), 0);
    created.wait();
    host::requestquit();
    notified.count_down();
    EXPECT_EQ(ran.get_future().get(), "holder asleep count 1 arg 0 common");
}

TEST(ExitService, ExitGameEndsWithStatusZeroAndPassesOnWhatWasWritten)
{
    EXPECT_EXIT(
        {
            static char buffer[256];
            setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            fputs("still in the buffer", stderr);
            sceKernelExitGame();
        },
        testing::ExitedWithCode(0), "still in the buffer");
}

} // namespace
