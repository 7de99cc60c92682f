// Tests of the handheld module set-up's calls, against a recording kernel that runs nothing.
//
// The unit's functions are private to it, so it is compiled into this file;
// its constructor also runs when this test binary starts, against the same
// recording kernel.
#include "platform/psp/psp-setup.cpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// The kinds of kernel call the stubs below record, one kind per stub.
enum class what { createthread, startthread, createcallback, registerexit, sleepcb, exitgame };

// One recorded call. Each stub fills only the fields its kind uses, and the rest stay zero because
// add value-initialises the slot first.
struct call {
    what kind;
    char name[32];
    const void* func;
    int priority;
    int stacksize;
    SceUInt attr;
    const void* option; // the option block, the argument block or the common argument
    int id;             // the id passed in
    SceSize arglen;
};

// Plain, constant-initialised storage: the unit's constructor records into
// it before any dynamic initialisation of this file could run.
struct journal {
    // Only the first 31 slots are ever counted. Once count reaches 31, add keeps writing into slot
    // 31 without raising count, so count() and the tests never see those calls.
    call calls[32];
    int count;
};
// Zero-initialised, so count is already 0 when the unit's constructor first records into it.
journal recorded;
// Copy of recorded taken once before the first test runs, so it holds only what the unit's
// constructor did at start-up.
journal atstart;

// The id the thread-creation stub hands back. A test can set it to a negative value to take the
// failure path, and Setup puts it back to 0x4321 before each test.
SceUID createthreadresult = 0x4321;
// Returned by the callback stub, so a test can check that the same id reaches the exit
// registration.
constexpr SceUID callbackid = 0x0765;

// With count at 5, the call goes into slot 5 and count becomes 6. With count at 31, it goes into
// slot 31 and count stays 31.
call& add(what kind)
{
    call& c = recorded.calls[recorded.count < 31 ? recorded.count++ : 31];
    c = call{};
    c.kind = kind;
    return c;
}

void copyname(call& c, const char* name)
{
    // Copies at most 31 characters, so the last byte keeps the zero from call{} and the name is
    // always terminated. A null name is recorded as "(null)".
    std::strncpy(c.name, name ? name : "(null)", sizeof c.name - 1);
}

// Counts the calls of that kind among the first recorded.count entries only.
int count(what kind)
{
    int n = 0;
    for (int k = 0; k < recorded.count; k++)
        n += recorded.calls[k].kind == kind;
    return n;
}

// Its SetUp runs once, after static constructors and before any test. That makes it the point
// where the start-up journal can be snapshotted.
class TakeStartJournal : public ::testing::Environment {
    void SetUp() override
    {
        atstart = recorded;
    }
};
[[maybe_unused]] ::testing::Environment* const takestart =
    ::testing::AddGlobalTestEnvironment(new TakeStartJournal);

// Empties the journal and restores the default thread id, so each test sees only the calls it
// causes itself.
class Setup : public ::testing::Test {
  protected:
    void SetUp() override
    {
        recorded.count = 0;
        createthreadresult = 0x4321;
    }
};

} // namespace

// Records every argument, then returns whatever the current test put in createthreadresult.
extern "C" SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry,
                                        int initPriority, int stackSize, SceUInt attr, void* option)
{
    call& c = add(what::createthread);
    copyname(c, name);
    c.func = (const void*)entry;
    c.priority = initPriority;
    c.stacksize = stackSize;
    c.attr = attr;
    c.option = option;
    return createthreadresult;
}

extern "C" int sceKernelStartThread(SceUID thid, SceSize arglen, void* argp)
{
    call& c = add(what::startthread);
    c.id = thid;
    c.arglen = arglen;
    c.option = argp;
    return 0;
}

extern "C" SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction func,
                                          void* arg)
{
    call& c = add(what::createcallback);
    copyname(c, name);
    c.func = (const void*)func;
    c.option = arg;
    return callbackid;
}

extern "C" int sceKernelRegisterExitCallback(SceUID cbid)
{
    add(what::registerexit).id = cbid;
    return 0;
}

// The kernel here delivers nothing, so the sleep comes back at once.
extern "C" int sceKernelSleepThreadCB(void)
{
    add(what::sleepcb);
    return 0;
}

extern "C" void sceKernelExitGame(void)
{
    add(what::exitgame);
}

// The toolchain's link-time symbols that the module record points to.
extern "C" {
// One-byte arrays whose addresses are all that module_info needs. The test compares those
// addresses only.
char _gp[1];
char __lib_ent_top[1];
char __lib_ent_bottom[1];
char __lib_stub_top[1];
char __lib_stub_bottom[1];
}

TEST_F(Setup, AtStartUpTheConstructorCreatesAndStartsUpdateThread)
{
    ASSERT_EQ(atstart.count, 2) << "one thread created and started, nothing else";
    const call& create = atstart.calls[0];
    ASSERT_EQ(create.kind, what::createthread);
    EXPECT_STREQ(create.name, "update_thread");
    EXPECT_EQ(create.func, (const void*)&update_thread);
    EXPECT_EQ(create.priority, 17);
    EXPECT_EQ(create.stacksize, 4000) << "decimal 4000, not 4096";
    EXPECT_EQ(create.attr, 0u);
    EXPECT_EQ(create.option, nullptr);
    const call& start = atstart.calls[1];
    ASSERT_EQ(start.kind, what::startthread);
    EXPECT_EQ(start.id, 0x4321);
    EXPECT_EQ(start.arglen, 0u);
    EXPECT_EQ(start.option, nullptr);
}

// The third id has its top bit set, so as a SceUID it is negative and no start is expected. Zero
// counts as a success.
TEST_F(Setup, OnlyANegativeThreadIdSkipsTheStart)
{
    struct Case {
        SceUID id;
        bool started;
    };
    const Case cases[] = {{-1, false}, {INT_MIN, false}, {(SceUID)0x80020001u, false},
                          {0, true},   {1, true},        {INT_MAX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "thread id " << c.id);
        // The fixture resets the journal once per test, so each case here clears it again itself.
        recorded.count = 0;
        createthreadresult = c.id;
        setup_callbacks();
        EXPECT_EQ(count(what::createthread), 1);
        ASSERT_EQ(count(what::startthread), c.started ? 1 : 0);
        if (c.started) {
            // The create call is always recorded first, so slot 1 holds the start.
            EXPECT_EQ(recorded.calls[1].id, c.id);
            EXPECT_EQ(recorded.calls[1].arglen, 0u);
            EXPECT_EQ(recorded.calls[1].option, nullptr);
        }
        EXPECT_EQ(recorded.count, c.started ? 2 : 1) << "nothing else";
    }
}

// update_thread is called directly rather than as a thread. The sleep stub returns at once, so the
// call comes back.
TEST_F(Setup, UpdateThreadRegistersTheExitCallbackAndSleeps)
{
    // Whatever the thread is started with, it does the same.
    int block = 7;
    const struct {
        SceSize len;
        void* argp;
    } starts[] = {{0, nullptr}, {sizeof block, &block}};
    for (const auto& s : starts) {
        SCOPED_TRACE(testing::Message() << "argument length " << s.len);
        recorded.count = 0;
        EXPECT_EQ(update_thread(s.len, s.argp), 0) << "returns 0 if the sleep ever ends";
        ASSERT_EQ(recorded.count, 3);
        const call& create = recorded.calls[0];
        ASSERT_EQ(create.kind, what::createcallback);
        EXPECT_STREQ(create.name, "Exit Callback");
        EXPECT_EQ(create.func, (const void*)&exit_callback);
        EXPECT_EQ(create.option, nullptr) << "null common argument";
        ASSERT_EQ(recorded.calls[1].kind, what::registerexit);
        EXPECT_EQ(recorded.calls[1].id, callbackid);
        EXPECT_EQ(recorded.calls[2].kind, what::sleepcb);
    }
}

TEST_F(Setup, ExitCallbackEndsTheGameAndReturnsZero)
{
    int common = 0;
    // Each call should record exactly one exit, whatever its arguments, and nothing else.
    EXPECT_EQ(exit_callback(1, 0, nullptr), 0);
    EXPECT_EQ(exit_callback(3, -9, &common), 0);
    EXPECT_EQ(count(what::exitgame), 2);
    EXPECT_EQ(recorded.count, 2) << "nothing but the exit";
}

TEST_F(Setup, BackToKernelEndsTheGame)
{
    back_to_kernel();
    EXPECT_EQ(count(what::exitgame), 1);
    EXPECT_EQ(recorded.count, 1);
}

TEST_F(Setup, ModuleRecordPointsAtTheToolchainsSymbols)
{
    EXPECT_EQ(module_info.modattribute, 0);
    EXPECT_EQ(module_info.modversion[0], 0);
    EXPECT_EQ(module_info.modversion[1], 1);
    // The name must be "colv" with the rest of the first 27 bytes all zero.
    EXPECT_EQ(
        std::memcmp(module_info.modname, "colv\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 27),
        0);
    EXPECT_EQ(module_info.terminal, 0);
    EXPECT_EQ(module_info.gp_value, (const void*)_gp);
    EXPECT_EQ(module_info.ent_top, (const void*)__lib_ent_top);
    EXPECT_EQ(module_info.ent_end, (const void*)__lib_ent_bottom);
    EXPECT_EQ(module_info.stub_top, (const void*)__lib_stub_top);
    EXPECT_EQ(module_info.stub_end, (const void*)__lib_stub_bottom);
}
