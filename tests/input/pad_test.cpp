// The handheld pad poll against a scripted pad, every bit and its cadence; the empty key callbacks.
#include "game/game.h"
#include "input/input.h"
#include "tests/game/board_fixture.h"
#include "tests/support/fake_libc.h"
#include "tests/support/input_scene.h"

#include <pspctrl.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

extern SceCtrlData pad;

namespace {

// The scripted pad: every read reports these buttons and stick.
struct {
    unsigned int buttons = 0;
    unsigned char lx = 128;
    unsigned char ly = 128;
    int reads = 0;
    SceCtrlData* into = nullptr;
    int count = 0;
} scripted;

// proc_ctrl keeps its frame count in a function-local static, so the tests
// count every call they make to know where in the four-frame cycle they are.
long framesrun = 0;

void frame()
{
    proc_ctrl();
    framesrun++;
}

// Runs frames up to and including the next one that reads the pad.
void poll(unsigned int buttons)
{
    scripted.buttons = buttons;
    const int before = scripted.reads;
    do
        frame();
    while (framesrun % 4 != 0);
    ASSERT_EQ(scripted.reads, before + 1) << "one read per four frames";
}

class Pad : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Finish the current cycle with nothing held, so each test starts at
        // its first frame.
        scripted.buttons = 0;
        while (framesrun % 4 != 0)
            frame();
        fixture::resetgame();
        scripted = {};
    }
};

} // namespace

extern "C" int sceCtrlReadBufferPositive(SceCtrlData* into, int count)
{
    scripted.reads++;
    scripted.into = into;
    scripted.count = count;
    into->TimeStamp = (unsigned int)scripted.reads;
    into->Buttons = scripted.buttons;
    into->Lx = scripted.lx;
    into->Ly = scripted.ly;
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

// Must run first in its process (ctest runs every test alone): it checks the
// count as the program starts it.
TEST_F(Pad, FirstThreeFramesReadNothingTheFourthReadsAndActs)
{
    if (framesrun != 0)
        GTEST_SKIP() << "needs a process in which proc_ctrl has not run yet";
    fixture::setpiece("RGB", 3, 5);
    scripted.buttons = PSP_CTRL_RIGHT | PSP_CTRL_RTRIGGER;
    for (int n = 1; n <= 3; n++) {
        frame();
        SCOPED_TRACE(testing::Message() << "frame " << n);
        EXPECT_EQ(scripted.reads, 0);
        EXPECT_EQ(gblock[0].x, 3);
        EXPECT_EQ(rquad, 0.0f);
    }
    frame();
    EXPECT_EQ(scripted.reads, 1);
    EXPECT_EQ(scripted.into, &pad);
    EXPECT_EQ(scripted.count, 1);
    EXPECT_EQ(gblock[0].x, 4);
    EXPECT_EQ(rquad, 0.5f);

    // And so on, every fourth frame, for as long as the button is held.
    for (int n = 5; n <= 12; n++)
        frame();
    EXPECT_EQ(scripted.reads, 3);
    EXPECT_EQ(gblock[0].x, 6);
    EXPECT_EQ(rquad, 1.5f);
}

TEST_F(Pad, EachOfThe32BitsAloneDoesWhatItsRowSays)
{
    using inputscene::Effect;
    // The pad table, with the console's bit values written out, since the
    // header that names them is our own; every other bit does nothing.
    struct Row {
        unsigned int bit;
        Effect effect;
    };
    const Row table[] = {
        {0x4000, Effect::shiftdown},  // cross
        {0x8000, Effect::shiftup},    // square
        {0x0080, Effect::moveleft},   // left
        {0x0020, Effect::moveright},  // right
        {0x0040, Effect::movedown},   // down
        {0x0100, Effect::rquaddown},  // left trigger
        {0x0200, Effect::rquadup},    // right trigger
        {0x2000, Effect::r_quadup},   // circle
        {0x1000, Effect::r_quaddown}, // triangle
    };
    for (int n = 0; n < 32; n++) {
        const unsigned int bit = 1u << n;
        Effect effect = Effect::nothing;
        for (const Row& row : table)
            if (row.bit == bit)
                effect = row.effect;
        SCOPED_TRACE(testing::Message() << "bit " << n << " (0x" << std::hex << bit << std::dec
                                        << "): " << inputscene::name(effect));
        const fixture::State want = inputscene::expected(effect);
        inputscene::setscene();
        poll(bit);
        EXPECT_EQ(fixture::snapshot(), want);
        // Let go, and the next poll does nothing more.
        poll(0);
        EXPECT_EQ(fixture::snapshot(), want);
    }
}

TEST_F(Pad, TheStickChangesNothing)
{
    fixture::setpiece("RGB", 3, 5);
    const unsigned char corners[][2] = {{0, 0}, {255, 255}, {0, 255}, {255, 0}};
    for (const auto& at : corners) {
        scripted.lx = at[0];
        scripted.ly = at[1];
        poll(0);
    }
    EXPECT_EQ(fixture::piececolours(), "RGB");
    EXPECT_EQ(gblock[0].x, 3);
    EXPECT_EQ(gblock[0].y, 5);
    EXPECT_EQ(rquad, 0.0f);
    EXPECT_EQ(r_quad, 0.0f);
}

// Every held button acts within the same poll, in the table's order: cross,
// square, left, right, down, left trigger, right trigger, circle, triangle.
TEST_F(Pad, ButtonsHeldTogetherActInOrderWithinOnePoll)
{
    using fixture::Board;
    using fixture::from;
    struct Case {
        const char* name;
        unsigned int buttons;
        Board before;
        Board after;
        float rquad, r_quad;
    };
    // The piece red over green over blue in column 3, rows 5 to 7, free all round.
    const Board centre = from<5>({
        "...r....",
        "...g....",
        "...b....",
    });
    const Case cases[] = {
        {"left then right: back where it started", PSP_CTRL_LEFT | PSP_CTRL_RIGHT, centre, centre,
         0.0f, 0.0f},
        {"against the left wall, left is refused and right moves", PSP_CTRL_LEFT | PSP_CTRL_RIGHT,
         from<5>({
             "r.......",
             "g.......",
             "b.......",
         }),
         from<5>({
             ".r......",
             ".g......",
             ".b......",
         }),
         0.0f, 0.0f},
        {"against the right wall, left moves and right comes back", PSP_CTRL_LEFT | PSP_CTRL_RIGHT,
         from<5>({
             ".......r",
             ".......g",
             ".......b",
         }),
         from<5>({
             ".......r",
             ".......g",
             ".......b",
         }),
         0.0f, 0.0f},
        {"cross then square: the colours end as they were", PSP_CTRL_CROSS | PSP_CTRL_SQUARE,
         centre, centre, 0.0f, 0.0f},
        // Left is free beside the piece, but the cell under its new column is
        // taken: moving first and then falling locks it there. Falling first
        // would have blocked the move instead.
        {"left before down", PSP_CTRL_LEFT | PSP_CTRL_DOWN,
         from<5>({
             "...r....",
             "...g....",
             "...b....",
             "..W.....",
         }),
         from<0>({
             "...r....",
             "...g....",
             "...b....",
             "........",
             "........",
             "..R.....",
             "..G.....",
             "..B.....",
             "..W.....",
         }),
         0.0f, 0.0f},
        {"cross before left before down, with both triggers and circle",
         PSP_CTRL_CROSS | PSP_CTRL_LEFT | PSP_CTRL_DOWN | PSP_CTRL_LTRIGGER | PSP_CTRL_RTRIGGER |
             PSP_CTRL_CIRCLE,
         centre,
         from<6>({
             "..b.....",
             "..r.....",
             "..g.....",
         }),
         0.0f, 0.5f},
        {"circle and triangle cancel", PSP_CTRL_CIRCLE | PSP_CTRL_TRIANGLE, centre, centre, 0.0f,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::resetgame();
        // The replacement piece after a lock: red, green, blue again.
        fake::setrand({0, 1, 2});
        fixture::setboard(c.before);
        poll(c.buttons);
        EXPECT_EQ(fixture::drawn(), fixture::text(c.after));
        EXPECT_EQ(rquad, c.rquad);
        EXPECT_EQ(r_quad, c.r_quad);
    }
}

TEST_F(Pad, BothTriggersTogetherLeaveRquadWhereItWas)
{
    fixture::setpiece("RGB", 3, 5);
    rquad = 12.25f;
    for (int n = 0; n < 10; n++)
        poll(PSP_CTRL_LTRIGGER | PSP_CTRL_RTRIGGER);
    EXPECT_EQ(rquad, 12.25f);
}

TEST_F(Pad, SevenHundredTwentyPollsOfTheRightTriggerTurnFullyRoundWithoutWrapping)
{
    fixture::setpiece("RGB", 3, 5);
    for (int n = 0; n < 720; n++)
        poll(PSP_CTRL_RTRIGGER);
    EXPECT_EQ(rquad, 360.0f);
    EXPECT_EQ(r_quad, 0.0f);
}

TEST_F(Pad, DownHeldDropsOneRowPerPollAndLocksWhenItCannotFall)
{
    using fixture::bottom;
    using fixture::from;
    using fixture::join;
    fake::setrand({1, 2, 3});
    fixture::setpiece("RGB", 3, 0);
    scripted.buttons = PSP_CTRL_DOWN;
    // The bottom block goes from row 2 to row 16 in 14 polls; the three
    // frames between two polls never move it.
    for (int n = 1; n <= 14; n++) {
        for (int f = 0; f < 3; f++)
            frame();
        ASSERT_EQ(gblock[0].y, n - 1);
        frame();
        ASSERT_EQ(gblock[0].y, n) << "poll " << n;
    }
    poll(PSP_CTRL_DOWN);
    EXPECT_EQ(fixture::drawn(), fixture::text(join(from<0>({
                                                       "...g....",
                                                       "...b....",
                                                       "...w....",
                                                   }),
                                                   bottom({
                                                       "...R....",
                                                       "...G....",
                                                       "...B....",
                                                   }))));
    EXPECT_EQ(score, 0);
}

// The handheld kit turns pad presses into key events; the game's callbacks
// must let them pass without effect, whatever the code.
TEST(Keys, NoKeyCodeReachesTheGame)
{
    const fixture::State want = inputscene::expected(inputscene::Effect::nothing);
    for (int key = 0; key < 256; key++) {
        SCOPED_TRACE(testing::Message() << "key " << key);
        inputscene::setscene();
        keydown(static_cast<unsigned char>(key), 0, 0);
        EXPECT_EQ(fixture::snapshot(), want);
    }
    std::vector<int> specials = {INT_MIN, INT_MAX};
    for (int key = -1; key <= 0x200; key++)
        specials.push_back(key);
    for (int key : specials) {
        SCOPED_TRACE(testing::Message() << "special key " << key);
        inputscene::setscene();
        specialkey(key, 0, 0);
        EXPECT_EQ(fixture::snapshot(), want);
    }
}
