// The handheld main and frame under the recording GL and a scripted pad: set-up order, poll first.
//
// The binary is linked with --wrap=main, as the desktop tests are: the test
// runner is the entry point and the game's main is called as __real_main.
#include "frame/frame.h"
#include "game/game.h"
#include "input/input.h"
#include "tests/frame/scene.h"

#include <pspctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The seed and the pad's calls go into the GL stream, so their places among
// the GL and GLUT calls show.
extern "C" void srand(unsigned int seed) noexcept
{
    glrec::record({"srand", {double(seed)}, {}, {}});
}

namespace {
unsigned int held = 0; // the buttons every read reports
} // namespace

extern "C" int sceCtrlSetSamplingCycle(int cycle)
{
    glrec::record({"sceCtrlSetSamplingCycle", {double(cycle)}, {}, {}});
    return 0;
}

extern "C" int sceCtrlSetSamplingMode(int mode)
{
    glrec::record({"sceCtrlSetSamplingMode", {double(mode)}, {}, {}});
    return 0;
}

extern "C" int sceCtrlReadBufferPositive(SceCtrlData* into, int count)
{
    glrec::record({"sceCtrlReadBufferPositive", {double(count)}, {}, {}});
    *into = SceCtrlData{};
    into->Buttons = held;
    into->Lx = into->Ly = 128;
    return count;
}

namespace {

// How many pieces' worth of colours the game had drawn at each recorded call.
std::vector<int> randsat;

void noterand(const glrec::Call&)
{
    randsat.push_back(fake::randcalls());
}

int runmain()
{
    char arg0[] = "colv";
    char* argv[] = {arg0, nullptr};
    return __real_main(1, argv);
}

TEST(HandheldMain, FirstPieceThenSamplingCycleZeroThenAnalogModeThenTheLoop)
{
    scene::resetall();
    randsat.clear();
    fake::setrand({0, 1, 2});
    glrec::onrecord(noterand);
    EXPECT_EQ(runmain(), 0);

    const std::vector<std::string> want = {
        "srand",
        "glutInit",
        "glutInitDisplayMode",
        "glutInitWindowSize",
        "glutInitWindowPosition",
        "glutCreateWindow",
        "glutDisplayFunc",
        "glutIdleFunc",
        "glutReshapeFunc",
        "glutKeyboardFunc",
        "glutSpecialFunc",
        "glClearColor",
        "glClearDepth",
        "glDepthFunc",
        "glEnable",
        "glShadeModel",
        "glMatrixMode",
        "glLoadIdentity",
        "gluPerspective",
        "glMatrixMode",
        "sceCtrlSetSamplingCycle",
        "sceCtrlSetSamplingMode",
        "glutMainLoop",
    };
    ASSERT_EQ(glrec::names(), want);
    const auto& c = glrec::calls();
    EXPECT_EQ(c[20].args, (std::vector<double>{0}));
    EXPECT_EQ(c[21].args, (std::vector<double>{PSP_CTRL_MODE_ANALOG}));
    EXPECT_EQ(PSP_CTRL_MODE_ANALOG, 1);

    // The first piece is drawn after the GL set-up and before the pad's.
    ASSERT_EQ(randsat.size(), want.size());
    EXPECT_EQ(randsat[19], 0) << "no piece yet when the GL set-up ends";
    EXPECT_EQ(randsat[20], 3) << "the first piece before the sampling cycle is set";
    EXPECT_EQ(fixture::piececolours(), "RGB");
    EXPECT_EQ(gblock[0].x, 3);
}

// A piece over a block, both in column 3, the next in line to fall; the
// clock's second changes on the frame that polls the pad, with right held.
// Pad first: the piece steps right, then falls beside the block. Gravity
// first would lock it on the block and bring a new piece; drawing first
// would show it where it was.
TEST(HandheldFrame, ThePadPollComesBeforeGravityAndTheDrawing)
{
    scene::resetall();
    fake::settime(fake::newsecond());
    render(); // the gravity timer's first reading, whatever ran before
    // On to the end of a four-frame cycle: the next read is three frames away.
    for (int n = 0;; n++) {
        ASSERT_LT(n, 4) << "the pad is read on every fourth frame";
        glrec::reset();
        render();
        if (!glrec::named("sceCtrlReadBufferPositive").empty())
            break;
    }

    fixture::setboard(fixture::bottom({
        "...r....",
        "...g....",
        "...b....",
        "...W....",
    }));
    fake::setrand({4, 4, 4}); // a new piece would be gray
    const time_t next = fake::newsecond();
    held = PSP_CTRL_RIGHT;
    for (int n = 0; n < 3; n++) {
        glrec::reset();
        render();
        EXPECT_TRUE(glrec::named("sceCtrlReadBufferPositive").empty());
    }
    fake::settime(next);
    glrec::reset();
    render();
    held = 0;

    EXPECT_EQ(fixture::drawn(), fixture::text(fixture::bottom({
                                    "....r...",
                                    "....g...",
                                    "...Wb...",
                                })));
    const auto names = glrec::names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "sceCtrlReadBufferPositive");
    EXPECT_EQ(names.back(), "glutSwapBuffers");
    std::vector<std::pair<int, int>> cells;
    for (const auto& b : scene::boxes())
        cells.emplace_back(b.row, b.col);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{14, 4}, {15, 4}, {16, 3}, {16, 4}}));
}

} // namespace
