// The entry point's call stream, and this test binary's own entry, which runs the tests.
//
// The binary is linked with --wrap=main: the start-up code enters __wrap_main
// below, and the game's own main stays callable as __real_main, so a test can
// run it to its end against the recording GL, whose glutMainLoop returns.
#include "frame/frame.h"
#include "input/input.h"
#include "tests/frame/scene.h"

#include <cstdlib>

extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The seed goes into the stream, so its place among the GLUT calls shows.
extern "C" void srand(unsigned int seed) noexcept
{
    glrec::record({"srand", {double(seed)}, {}, {}});
}

namespace {

using glrec::Call;

// What the game had done by the time of each recorded call.
struct Moment {
    int randcalls;
    int timecalls;
};
std::vector<Moment> moments;

void notemoment(const Call&)
{
    moments.push_back({fake::randcalls(), fake::timecalls()});
}

struct Piece {
    COLOR colour[3];
    int x[3], y[3];
};
Piece atloop;

void savepiece()
{
    for (int k = 0; k < 3; k++) {
        atloop.colour[k] = gblock[k].color;
        atloop.x[k] = gblock[k].x;
        atloop.y[k] = gblock[k].y;
    }
}

class Main : public ::testing::Test {
  protected:
    void SetUp() override
    {
        scene::resetall();
        moments.clear();
        atloop = Piece{};
    }

    int runmain()
    {
        char arg0[] = "colv-desktop";
        char arg1[] = "--geometry";
        char arg2[] = "10x10";
        char* argv[] = {arg0, arg1, arg2, nullptr};
        argvseen = argv;
        return __real_main(3, argv);
    }

    char** argvseen = nullptr;
};

template <typename F> const void* fp(F* f)
{
    return reinterpret_cast<const void*>(f);
}

TEST_F(Main, SeedsOpensRegistersSetsUpSpawnsAndEntersTheLoop)
{
    fake::settime(1234567);
    fake::setrand({0, 1, 2});
    glrec::setwindowid(7);
    glrec::onrecord(notemoment);
    glrec::onmainloop(savepiece);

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
        "glutMainLoop",
    };
    ASSERT_EQ(glrec::names(), want);
    const auto& c = glrec::calls();

    // The seed is the clock's reading, taken before anything else.
    EXPECT_EQ(c[0].args, (std::vector<double>{1234567}));
    EXPECT_EQ(moments[0].timecalls, 1);

    EXPECT_EQ(c[1].args, (std::vector<double>{3}));
    ASSERT_EQ(c[1].ptrs.size(), 2u);
    EXPECT_NE(c[1].ptrs[0], nullptr);
    EXPECT_EQ(c[1].ptrs[1], argvseen);
    EXPECT_EQ(c[2].args, (std::vector<double>{26}));
    EXPECT_EQ(c[3].args, (std::vector<double>{480, 272}));
    EXPECT_EQ(c[4].args, (std::vector<double>{0, 0}));
    EXPECT_EQ(c[5].text, "Colvane 3D");
    EXPECT_EQ(wnd, 7);

    EXPECT_EQ(c[6].ptrs, (std::vector<const void*>{fp(render)}));
    EXPECT_EQ(c[7].ptrs, (std::vector<const void*>{fp(render)}));
    EXPECT_EQ(c[8].ptrs, (std::vector<const void*>{fp(resize)}));
    EXPECT_EQ(c[9].ptrs, (std::vector<const void*>{fp(keydown)}));
    EXPECT_EQ(c[10].ptrs, (std::vector<const void*>{fp(specialkey)}));
    EXPECT_EQ(glrec::callbacks().keyboardup, nullptr);
    EXPECT_EQ(glrec::callbacks().specialup, nullptr);

    // initgl(640, 480): the fixed state and the 4:3 projection.
    EXPECT_EQ(c[11].args, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(c[12].args, (std::vector<double>{1.0}));
    EXPECT_EQ(c[13].args, (std::vector<double>{513}));
    EXPECT_EQ(c[14].args, (std::vector<double>{2929}));
    EXPECT_EQ(c[15].args, (std::vector<double>{7425}));
    EXPECT_EQ(c[16].args, (std::vector<double>{5889}));
    EXPECT_EQ(c[18].args,
              (std::vector<double>{45.0, double(1.3333334f), 0.10000000149011612, 100.0}));
    EXPECT_EQ(c[19].args, (std::vector<double>{5888}));

    // The first piece is drawn after the GL set-up and before the loop.
    ASSERT_EQ(moments.size(), want.size());
    EXPECT_EQ(moments[19].randcalls, 0) << "no piece yet when initgl ends";
    EXPECT_EQ(moments[20].randcalls, 3) << "one piece's worth of colours before the loop";
    const Piece first = {{RED, GREEN, BLUE}, {3, 3, 3}, {0, 1, 2}};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(atloop.colour[k], first.colour[k]);
        EXPECT_EQ(atloop.x[k], first.x[k]);
        EXPECT_EQ(atloop.y[k], first.y[k]);
    }
}

// GLUT's loop reshapes to the window before the first frame: that frame shows
// the first piece at the top of column 3 with the window's own aspect.
void playtheloop()
{
    const auto& cb = glrec::callbacks();
    cb.reshape(480, 272);
    cb.display();
    cb.idle();
}

TEST_F(Main, TheLoopsFirstFramesShowTheFirstPieceAtColumnThree)
{
    fake::setrand({4, 3, 4});
    glrec::onmainloop(playtheloop);
    EXPECT_EQ(runmain(), 0);

    const auto ps = glrec::named("gluPerspective");
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[1].args[1], double(1.7647059f));
    EXPECT_EQ(glrec::named("glViewport")[0].args, (std::vector<double>{0, 0, 480, 272}));
    EXPECT_EQ(glrec::named("glutSwapBuffers").size(), 2u);

    const auto bs = scene::boxes();
    ASSERT_EQ(bs.size(), 3u);
    const float fronts[] = {0.5f, 1.0f, 0.5f}; // gray, white, gray
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bs[k].row, k);
        EXPECT_EQ(bs[k].col, 3);
        EXPECT_EQ(bs[k].front().g, fronts[k]);
    }
}

} // namespace
