// GL state, projection and reshape call streams, and the order of work in one frame.
#include "frame/frame.h"
#include "tests/frame/scene.h"

#include <GL/gl.h>

namespace {

using glrec::Call;

class View : public ::testing::Test {
  protected:
    void SetUp() override
    {
        scene::resetall();
    }
};

// The projection the game must ask for, given the aspect it must come to.
Call perspective(float aspect)
{
    return {"gluPerspective", {45.0, double(aspect), 0.10000000149011612, 100.0}, {}, {}};
}

void expectstream(const std::vector<Call>& want)
{
    const auto& got = glrec::calls();
    ASSERT_EQ(glrec::names().size(), want.size()) << testing::PrintToString(glrec::names());
    for (size_t n = 0; n < want.size(); n++) {
        SCOPED_TRACE(testing::Message() << "call " << n << " " << want[n].name);
        EXPECT_EQ(got[n].name, want[n].name);
        EXPECT_EQ(got[n].args, want[n].args);
    }
}

TEST_F(View, InitglSetsTheFixedStateThenTheFourByThreeProjection)
{
    initgl(640, 480);
    expectstream({
        {"glClearColor", {0, 0, 0, 0}, {}, {}},
        {"glClearDepth", {1.0}, {}, {}},
        {"glDepthFunc", {513}, {}, {}},
        {"glEnable", {2929}, {}, {}},
        {"glShadeModel", {7425}, {}, {}},
        {"glMatrixMode", {5889}, {}, {}},
        {"glLoadIdentity", {}, {}, {}},
        perspective(1.3333334f),
        {"glMatrixMode", {5888}, {}, {}},
    });
    // The aspect is the float quotient, not the exact 4/3.
    EXPECT_NE(glrec::named("gluPerspective")[0].args[1], 640.0 / 480.0);
}

TEST_F(View, NearPlaneIsTheFloatNearestATenthWidened)
{
    initgl(640, 480);
    resize(480, 272);
    const auto ps = glrec::named("gluPerspective");
    ASSERT_EQ(ps.size(), 2u);
    for (const auto& c : ps) {
        EXPECT_EQ(c.args[2], 0.10000000149011612);
        EXPECT_NE(c.args[2], 0.1);
        EXPECT_EQ(c.args[0], 45.0);
        EXPECT_EQ(c.args[3], 100.0);
    }
}

TEST_F(View, ResizeSetsViewportAndProjectionAndLeavesModelview)
{
    struct Case {
        int w, h;
        int viewh;    // the height the viewport gets
        float aspect; // written out, not recomputed
    };
    const Case cases[] = {
        {480, 272, 272, 1.7647059f}, {640, 480, 480, 1.3333334f},
        {800, 0, 1, 800.0f}, // a zero height counts as 1, for both
        {0, 300, 300, 0.0f}, // a zero width is passed on as it is
        {1, 3, 3, 0.33333334f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
        glrec::reset();
        resize(k.w, k.h);
        expectstream({
            {"glViewport", {0, 0, double(k.w), double(k.viewh)}, {}, {}},
            {"glMatrixMode", {5889}, {}, {}},
            {"glLoadIdentity", {}, {}, {}},
            perspective(k.aspect),
            {"glMatrixMode", {5888}, {}, {}},
        });
    }
    // 480/272 as a double would be 1.7647058823529411: the float is what counts.
    glrec::reset();
    resize(480, 272);
    EXPECT_EQ(glrec::named("gluPerspective")[0].args[1], 1.7647058963775635);
}

// Sets the clock to `now` and runs a frame, so that the gravity timer has read
// it whatever earlier tests in this process did; then restores a clean game.
void primeclock(time_t now)
{
    fake::settime(now);
    render();
    scene::resetall();
    fake::settime(now);
}

// One frame moves the piece by the clock, then resolves the board, then draws:
// a lock on the clock's step completes a line, the same frame clears it, and
// the picture shows the board after both.
TEST_F(View, RenderStepsTheClockThenTheBoardThenDraws)
{
    primeclock(2000000);
    fixture::setboard(fixture::bottom({"....RR.."}));
    fixture::setpiece(GREEN, BLUE, RED, 3, 14);
    render();
    ASSERT_EQ(gblock[2].y, 16) << "no gravity step within the same second";
    fake::setrand({1, 2, 4}); // the next piece: green, blue, gray
    fake::settime(2000001);
    glrec::reset();
    render();

    // Gravity locked the piece into rows 14-16 and a new piece entered; the
    // line of three reds in row 16 was cleared for 5 points before drawing.
    EXPECT_EQ(score, 5);
    EXPECT_EQ(gblock[0].y, 0);
    const auto bs = scene::boxes();
    std::vector<std::pair<int, int>> cells;
    for (const auto& b : bs)
        cells.emplace_back(b.row, b.col);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {14, 3}, {15, 3}}));
    EXPECT_EQ(glrec::calls().back().name, "glutSwapBuffers");
    EXPECT_EQ(glrec::calls().front().name, "glClear");

    // The following frame has no line left: it lets the hanging blocks settle.
    glrec::reset();
    render();
    EXPECT_EQ(tiles[16][3].color, BLUE);
    EXPECT_EQ(tiles[15][3].color, BLACK);
    EXPECT_EQ(tiles[14][3].color, GREEN);
    EXPECT_EQ(scene::boxes().size(), 5u);
}

TEST_F(View, RenderWithinOneSecondOnlyResolvesTheBoard)
{
    primeclock(3000000);
    fixture::setboard(fixture::from<2>({"G......."}));
    fixture::setpiece(RED, GREEN, BLUE, 5, 4);
    for (int n = 0; n < 6; n++)
        render();
    EXPECT_EQ(gblock[0].y, 4) << "no second changed, so no gravity step";
    EXPECT_EQ(tiles[16][0].color, GREEN) << "a hanging block falls in the first frame";
    EXPECT_EQ(glrec::named("glutSwapBuffers").size(), 6u);
    // The desktop frame never reads the pad and draws nothing else.
    for (const char* never : {"glViewport", "gluPerspective", "glMatrixMode"})
        EXPECT_TRUE(glrec::named(never).empty()) << never;
}

} // namespace
