// Every pad bit through the handheld program's real pad poll, and every key code through its (empty) keyboard callbacks.
#include "input/input.h"
#include "tests/keys/keys_scene.h"

#include <pspctrl.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

using keys::Effect;

namespace {

// The scripted pad: every read reports `held`.
unsigned int held = 0;
int reads = 0;

// proc_ctrl counts its calls in a function-local static; counting them here
// too keeps each poll on the fourth call, whatever ran before.
long calls = 0;

// Runs proc_ctrl up to and including its next read of the pad.
void poll(unsigned int buttons)
{
    held = buttons;
    const int before = reads;
    do {
        proc_ctrl();
        calls++;
    } while (calls % 4 != 0);
    ASSERT_EQ(reads, before + 1) << "one read per fourth call";
}

// The pad table, in the order the poll tests the bits.
struct Row {
    unsigned int bit;
    Effect effect;
};
const Row padtable[] = {
    {0x4000, Effect::shiftdown}, {0x8000, Effect::shiftup},  {0x0080, Effect::moveleft},
    {0x0020, Effect::moveright}, {0x0040, Effect::movedown}, {0x0100, Effect::rquaddown},
    {0x0200, Effect::rquadup},   {0x2000, Effect::r_quadup}, {0x1000, Effect::r_quaddown},
};

Effect effectof(unsigned int bit)
{
    for (const Row& row : padtable)
        if (row.bit == bit)
            return row.effect;
    return Effect::nothing;
}

} // namespace

extern "C" int sceCtrlReadBufferPositive(SceCtrlData* into, int count)
{
    reads++;
    *into = SceCtrlData{};
    into->Buttons = held;
    into->Lx = into->Ly = 128;
    return count;
}

extern "C" int sceCtrlSetSamplingCycle(int)
{
    return 0;
}

extern "C" int sceCtrlSetSamplingMode(int)
{
    return 0;
}

TEST(EveryButton, EachOfThe32BitsAloneDoesWhatItsRowSays)
{
    for (int n = 0; n < 32; n++) {
        const unsigned int bit = 1u << n;
        const Effect effect = effectof(bit);
        SCOPED_TRACE(testing::Message() << "bit " << n << " (0x" << std::hex << bit << std::dec << "): "
                                        << keys::name(effect));
        const keys::State want = keys::expected(effect);
        keys::setscene();
        poll(bit);
        EXPECT_EQ(keys::snapshot(), want);
        // Let go, and the next poll does nothing more.
        poll(0);
        EXPECT_EQ(keys::snapshot(), want);
    }
}

TEST(EveryButton, AllBitsTogetherRunTheNineRowsInOrder)
{
    keys::setscene();
    for (const Row& row : padtable)
        keys::apply(row.effect);
    const keys::State want = keys::snapshot();
    keys::setscene();
    poll(0xFFFFFFFFu);
    EXPECT_EQ(keys::snapshot(), want);
}

// The handheld kit turns pad presses into key events; the game's callbacks
// must let them pass without effect, whatever the code.
TEST(EveryButton, NoKeyCodeReachesTheGame)
{
    const keys::State want = keys::expected(Effect::nothing);
    for (int key = 0; key < 256; key++) {
        SCOPED_TRACE(testing::Message() << "key " << key);
        keys::setscene();
        keydown(static_cast<unsigned char>(key), 0, 0);
        keyup(static_cast<unsigned char>(key), 0, 0);
        EXPECT_EQ(keys::snapshot(), want);
    }
    std::vector<int> specials = {INT_MIN, -1, INT_MAX};
    for (int key = 0; key <= 4096; key++)
        specials.push_back(key);
    for (int key : specials) {
        SCOPED_TRACE(testing::Message() << "special key " << key);
        keys::setscene();
        specialkey(key, 0, 0);
        EXPECT_EQ(keys::snapshot(), want);
    }
}
