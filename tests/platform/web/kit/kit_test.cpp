// Tests of our GL kit's web back end on the host: which frames reach WebGL, and with what calls.
#include "platform/glkit/glkit.h"

#include <GL/glu.h>
#include <GL/glut.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The page's side, recording: each call by name.
namespace {
std::vector<std::string> calls;
} // namespace

extern "C" {
bool colv_web_open()
{
    return true;
}
void colv_web_draw(const glkit::vertex*, int count)
{
    calls.push_back("draw " + std::to_string(count));
}
void colv_web_clear(unsigned int, unsigned int, float)
{
    calls.push_back("clear");
}
void colv_web_viewport(int, int, int, int)
{
    calls.push_back("viewport");
}
void colv_web_depth(bool, unsigned int)
{
    calls.push_back("depth");
}
void colv_web_projection(const float*)
{
    calls.push_back("projection");
}
void colv_web_loop() {}
void colv_glut_frame(int width, int height);
}

namespace {

using calllist = std::vector<std::string>;

// What the frame below changes, set by each case.
float turn = 0.0f;
float red = 1.0f;
std::function<void()> midframe;

// A unit square at x, in a glBegin/glEnd of its own as the game's boxes.
void square(float x)
{
    glBegin(GL_QUADS);
    glVertex3f(x, 0, 0);
    glVertex3f(x + 1, 0, 0);
    glVertex3f(x + 1, 1, 0);
    glVertex3f(x, 1, 0);
    glEnd();
}

// A frame as the game draws one: clear, camera, two squares, swap.
void render()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -10.0f);
    glRotatef(turn, 0.0f, 1.0f, 0.0f);
    glColor3f(red, 0.0f, 0.0f);
    square(0.0f);
    if (midframe)
        midframe();
    square(2.0f);
    glutSwapBuffers();
}

class WebKitTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        glutCreateWindow("test");
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glEnable(GL_DEPTH_TEST);
        glViewport(0, 0, 480, 272);
        glMatrixMode(GL_PROJECTION);
        gluPerspective(45.0, 480.0 / 272.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glutIdleFunc(render);
        glutMainLoop();
    }

    // The WebGL calls of one GLUT pass at the canvas size given.
    calllist frame(int width = 480, int height = 272)
    {
        calls.clear();
        colv_glut_frame(width, height);
        return calls;
    }
};

const calllist drawn = {"clear", "draw 12"};

TEST_F(WebKitTest, TheSamePictureAgainMakesNoCall)
{
    EXPECT_EQ(frame(), (calllist{"viewport", "depth", "clear", "projection", "draw 12"}));
    EXPECT_EQ(frame(), calllist{});
    EXPECT_EQ(frame(), calllist{});
}

// Each change is drawn in the frame it is made in, with the same calls as
// any frame, and the frame after it is quiet again.
TEST_F(WebKitTest, AChangeIsDrawnInItsFrame)
{
    const struct {
        const char* what;
        std::function<void()> change;
        calllist calls;
    } cases[] = {
        {"a view turn", [] { turn += 0.5f; }, drawn},
        {"a colour", [] { red = 0.5f; }, drawn},
        {"the clear colour", [] { glClearColor(0.0f, 0.0f, 0.1f, 0.0f); }, drawn},
        {"the viewport",
         [] { glViewport(0, 0, 240, 136); },
         {"viewport", "depth", "clear", "draw 12"}},
        {"the depth test",
         [] { glDepthFunc(GL_LEQUAL); },
         {"viewport", "depth", "clear", "draw 12"}},
        {"the projection",
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             gluPerspective(60.0, 480.0 / 272.0, 0.1, 100.0);
             glMatrixMode(GL_MODELVIEW);
         },
         {"clear", "projection", "draw 12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame();
        EXPECT_EQ(frame(), calllist{});
        c.change();
        EXPECT_EQ(frame(), c.calls);
        EXPECT_EQ(frame(), calllist{});
    }
}

// Setting the canvas's size clears it, so the same frame is drawn again.
TEST_F(WebKitTest, ANewCanvasSizeDrawsTheSameFrame)
{
    frame();
    EXPECT_EQ(frame(), calllist{});
    EXPECT_EQ(frame(960, 544), drawn);
    EXPECT_EQ(frame(960, 544), calllist{});
}

// A state change between a frame's vertices draws them in their state
// first; such a frame is drawn every time, in its parts, and the canvas then
// holds it, not the frame kept before it.
TEST_F(WebKitTest, AFrameInPartsIsAlwaysDrawn)
{
    frame();
    midframe = [] { glDepthFunc(GL_LESS); };
    const calllist parts = {"clear", "draw 6", "viewport", "depth", "draw 6"};
    EXPECT_EQ(frame(), parts);
    EXPECT_EQ(frame(), parts);
    midframe = nullptr;
    EXPECT_EQ(frame(), drawn);
    EXPECT_EQ(frame(), calllist{});
}

} // namespace
