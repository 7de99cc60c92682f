// Tests of the console GL kit on the host: each frame's display list as the graphics engine would
// walk it.
#include "ge_model.h"
#include "platform/glkit/glkit.h"
#include "platform/psp/console/gl/kit.h"

#include "frame/frame.h"
#include "game/game.h"
#include "tests/support/board_text.h"

#include <GL/glut.h>
#include <pspctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

using gemodel::what;

// OpenGL's state as the game's initgl and its first reshape leave it.
void setupasgame()
{
    // Black clear, far clear depth, less-than test and smooth shading, then a 480 x 272 viewport
    // and a 45-degree perspective from 0.1 to 100, leaving the modelview matrix current for
    // camera.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glViewport(0, 0, 480, 272);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, (float)480 / (float)272, 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

// The game's camera with its two view turns.
void camera(float rquad, float r_quad)
{
    // OpenGL applies these to points in reverse: the turn about y first, then the turn about x,
    // then the translation, which is the order opengl() follows.
    glLoadIdentity();
    glTranslatef(-10.0f, 15.0f, -45.0f);
    glRotatef(rquad, 1.0f, 0.0f, 0.0f);
    glRotatef(r_quad, 0.0f, 1.0f, 0.0f);
}

// Where OpenGL puts a point of the board frame, worked out here in double
// precision from the published formulas: window x right and y down from the
// top-left corner, depth in [0, 1].
struct windowpoint {
    double x, y, depth;
};

// Turns the point about y by r_quad, then about x by rquad, moves it by the camera's translation,
// projects it, divides by w = -z and maps it into the viewport, flipping y so it counts from the
// top. With no turns, point (0, 0, 0) goes to (-10, 15, -45), w is 45, and it lands near x 167.0,
// y 26.6.
windowpoint opengl(double px, double py, double pz, double rquad, double r_quad,
                   const int vp[4] = nullptr)
{
    const int full[4] = {0, 0, 480, 272};
    if (!vp)
        vp = full;
    const double a = r_quad * M_PI / 180.0, b = rquad * M_PI / 180.0;
    double x = px * std::cos(a) + pz * std::sin(a);
    double z = -px * std::sin(a) + pz * std::cos(a);
    double y = py * std::cos(b) - z * std::sin(b);
    z = py * std::sin(b) + z * std::cos(b);
    x -= 10.0;
    y += 15.0;
    z -= 45.0;
    // The near plane and aspect are taken as floats first, as the game passes them, so both sides
    // use the same values.
    const double n = double(0.1f), f = 100.0, aspect = double(480.0f / 272.0f);
    const double cot = 1.0 / std::tan(22.5 * M_PI / 180.0);
    const double cx = cot / aspect * x, cy = cot * y,
                 cz = (f + n) / (n - f) * z + 2 * f * n / (n - f);
    const double w = -z;
    const double nx = cx / w, ny = cy / w, nz = cz / w;
    // OpenGL's window depth runs from 0 at the near plane to 1 at the far one.
    return {vp[0] + (nx + 1) / 2 * vp[2], 272 - (vp[1] + (ny + 1) / 2 * vp[3]), (nz + 1) / 2};
}

class KitTest : public testing::Test {
  protected:
    void SetUp() override
    {
        // Each test starts with an empty journal and no lists, so frame() and events() hold only
        // its own frames.
        gemodel::reset();
    }

    // The one list of the frame just swapped.
    const gemodel::list& frame()
    {
        // The latest enqueued list.
        EXPECT_FALSE(gemodel::lists().empty());
        return gemodel::lists().back();
    }

    // Leaves out clears, which are recognised by a nonzero clear mode, so only real geometry
    // remains.
    std::vector<gemodel::draw> drawsof(const gemodel::list& l, unsigned int primitive)
    {
        std::vector<gemodel::draw> out;
        for (const gemodel::draw& d : l.draws)
            if (d.primitive == primitive && !d.with.clearmode)
                out.push_back(d);
        return out;
    }
};

// Quad corners 0, 1, 2, 3 become triangles (0, 1, 2) and (0, 2, 3), which the expected table
// lists; all quads between glBegin and glEnd share one draw.
TEST_F(KitTest, QuadsBecomeTwoTrianglesEachWithTheColourCurrentAtEachVertex)
{
    setupasgame();
    camera(0, 0);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(1, 1, 0);
    glVertex3f(0, 1, 0);
    // One colour call serves the whole next quad.
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(2, 0, 0);
    glVertex3f(3, 0, 0);
    glVertex3f(3, 1, 0);
    glVertex3f(2, 1, 0);
    // An unfinished quad draws nothing.
    glVertex3f(5, 5, 0);
    glVertex3f(6, 5, 0);
    glEnd();
    glutSwapBuffers();

    const auto draws = drawsof(frame(), 3);
    ASSERT_EQ(draws.size(), 1u);
    const auto& v = draws[0].vertices;
    // Two whole quads at six vertices each; the two stray vertices add nothing.
    ASSERT_EQ(v.size(), 12u);
    struct corner {
        double x, y;
        unsigned int r, g, b;
    };
    const corner expected[12] = {
        {0, 0, 255, 0, 0}, {1, 0, 255, 0, 0}, {1, 1, 0, 255, 0}, {0, 0, 255, 0, 0},
        {1, 1, 0, 255, 0}, {0, 1, 0, 255, 0}, {2, 0, 0, 0, 255}, {3, 0, 0, 0, 255},
        {3, 1, 0, 0, 255}, {2, 0, 0, 0, 255}, {3, 1, 0, 0, 255}, {2, 1, 0, 0, 255},
    };
    for (int k = 0; k < 12; k++) {
        SCOPED_TRACE(k);
        // Every corner is at depth 0 with no view turns.
        const windowpoint want = opengl(expected[k].x, expected[k].y, 0, 0, 0);
        EXPECT_NEAR(v[k].x, want.x, 0.02);
        EXPECT_NEAR(v[k].y, want.y, 0.02);
        EXPECT_EQ(v[k].r, expected[k].r);
        EXPECT_EQ(v[k].g, expected[k].g);
        EXPECT_EQ(v[k].b, expected[k].b);
        // glColor3f leaves alpha at full.
        EXPECT_EQ(v[k].a, 255u);
    }
}

TEST_F(KitTest, ColoursClampToOneAndZeroAndRoundToBytes)
{
    struct row {
        float in[3];
        unsigned int out[3];
    };
    // The renderer's face offsets on its colours: 1.3 and 1.2 are full, as
    // OpenGL clamps them when it writes the buffer; 0.3f makes 76.5, which
    // goes to the even 76 as on the desktop.
    const row rows[] = {
        {{1.3f, 0.3f, 0.3f}, {255, 76, 76}},   {{1.2f, 0.2f, 0.2f}, {255, 51, 51}},
        {{1.1f, 0.1f, 0.1f}, {255, 26, 26}},   {{0.5f, 0.5f, 0.5f}, {128, 128, 128}},
        {{0.8f, 0.7f, 0.6f}, {204, 178, 153}}, {{-0.5f, 2.0f, 1.0f}, {0, 255, 255}},
        {{0.0f, 0.0f, 0.0f}, {0, 0, 0}},
    };
    setupasgame();
    camera(0, 0);
    glBegin(GL_QUADS);
    for (const row& r : rows) {
        glColor3f(r.in[0], r.in[1], r.in[2]);
        for (int k = 0; k < 4; k++)
            glVertex3f(k == 1 || k == 2, k >= 2, 0);
    }
    glEnd();
    glutSwapBuffers();

    const auto draws = drawsof(frame(), 3);
    ASSERT_EQ(draws.size(), 1u);
    // Six vertices per quad; only the first vertex of each quad is checked, since all four corners
    // share the colour.
    ASSERT_EQ(draws[0].vertices.size(), 6 * std::size(rows));
    for (size_t q = 0; q < std::size(rows); q++) {
        SCOPED_TRACE(q);
        const gemodel::vertex& v = draws[0].vertices[6 * q];
        EXPECT_EQ(v.r, rows[q].out[0]);
        EXPECT_EQ(v.g, rows[q].out[1]);
        EXPECT_EQ(v.b, rows[q].out[2]);
    }
}

TEST_F(KitTest, VerticesLandWhereOpenGLPutsThemForEveryViewTurn)
{
    // The view turns of the game's renderer, the far corners of the board
    // and turns past a full circle and below zero.
    struct row {
        float rquad, r_quad;
        float x, y, z;
    };
    const row rows[] = {
        {0, 0, 0, 0, 0},        {0, 0, 22, -32.5f, 1},     {0, 0, -1, 1, 1},
        {0.5f, 0, 21, -32, -1}, {0, -0.5f, 21, -32, 1},    {30, 45, 10, -16, 1},
        {-90, 0, 5, -20, 1},    {360.5f, 720, 21, -32, 1}, {-37.5f, 123, 3, -7, -1},
        {180, 180, 21, 1, 1},
    };
    setupasgame();
    for (const row& r : rows) {
        camera(r.rquad, r.r_quad);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; k++)
            glVertex3f(r.x, r.y, r.z);
        glEnd();
    }
    glutSwapBuffers();

    const auto draws = drawsof(frame(), 3);
    // Each glBegin and glEnd pair here becomes its own draw, one per camera.
    ASSERT_EQ(draws.size(), std::size(rows));
    for (size_t k = 0; k < std::size(rows); k++) {
        const row& r = rows[k];
        SCOPED_TRACE(testing::Message() << "rquad " << r.rquad << " r_quad " << r.r_quad << " at ("
                                        << r.x << ", " << r.y << ", " << r.z << ")");
        const windowpoint want = opengl(r.x, r.y, r.z, r.rquad, r.r_quad);
        const gemodel::vertex& v = draws[k].vertices[0];
        EXPECT_NEAR(v.x, want.x, 0.02);
        EXPECT_NEAR(v.y, want.y, 0.02);
        // The depth buffer holds OpenGL's depth turned round: near is 65535.
        EXPECT_NEAR(v.z, 65535.0 * (1.0 - want.depth), 2.0);
    }
}

TEST_F(KitTest, ViewportPlacesAndBoundsTheDrawingButNotTheClear)
{
    setupasgame();
    const int vp[4] = {10, 20, 200, 100};
    // This viewport's rectangle is 10 to 209 across and rows 20 to 119 counted from the bottom.
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera(0, 0);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++)
        glVertex3f(4, -6, 1);
    glEnd();
    glutSwapBuffers();

    const auto& l = frame();
    ASSERT_EQ(l.draws.size(), 2u);
    // The clear comes first in the list and the quad second.
    const gemodel::draw& clear = l.draws[0];
    const unsigned int screen[4] = {0, 0, 479, 271};
    EXPECT_TRUE(std::equal(clear.with.scissor, clear.with.scissor + 4, screen));
    const gemodel::draw& quad = l.draws[1];
    // OpenGL's window rows count from the bottom: rows 272-120 to 272-20-1.
    const unsigned int box[4] = {10, 152, 209, 251};
    EXPECT_TRUE(std::equal(quad.with.scissor, quad.with.scissor + 4, box))
        << quad.with.scissor[0] << " " << quad.with.scissor[1] << " " << quad.with.scissor[2] << " "
        << quad.with.scissor[3];
    const windowpoint want = opengl(4, -6, 1, 0, 0, vp);
    EXPECT_NEAR(quad.vertices[0].x, want.x, 0.02);
    EXPECT_NEAR(quad.vertices[0].y, want.y, 0.02);
}

TEST_F(KitTest, ClearWritesItsColourAndDepthOverTheWholeScreen)
{
    struct row {
        GLbitfield mask;
        unsigned int buffers; // the engine's clear-mode bits
    };
    const row rows[] = {
        {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0x701},
        {GL_COLOR_BUFFER_BIT, 0x301},
        {GL_DEPTH_BUFFER_BIT, 0x401},
    };
    setupasgame();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    for (const row& r : rows)
        glClear(r.mask);
    // Nothing to clear is no clear at all.
    glClear(0);
    glutSwapBuffers();

    const auto& l = frame();
    // The glClear(0) made no draw, so there are exactly as many draws as rows.
    ASSERT_EQ(l.draws.size(), std::size(rows));
    for (size_t k = 0; k < std::size(rows); k++) {
        SCOPED_TRACE(k);
        const gemodel::draw& d = l.draws[k];
        EXPECT_EQ(d.with.clearmode, rows[k].buffers);
        EXPECT_EQ(d.primitive, 6u);
        EXPECT_TRUE(d.through);
        ASSERT_EQ(d.vertices.size(), 2u);
        EXPECT_EQ(d.vertices[0].x, 0);
        EXPECT_EQ(d.vertices[0].y, 0);
        EXPECT_EQ(d.vertices[1].x, 480);
        EXPECT_EQ(d.vertices[1].y, 272);
        const gemodel::vertex& v = d.vertices[1];
        EXPECT_EQ(v.r, 51u);
        EXPECT_EQ(v.g, 102u);
        EXPECT_EQ(v.b, 153u);
        EXPECT_EQ(v.a, 255u);
        // glClearDepth(1.0): the far plane, which is 0 in the engine's depth.
        EXPECT_EQ(v.z, 0.0);
    }
}

// The engine's depth runs the other way from OpenGL's, so the kit must hand over a comparison that
// gives OpenGL's outcome on the reversed values; the test checks the outcomes through depthpasses
// rather than the number the kit chose.
TEST_F(KitTest, DepthTestKeepsTheNearerFaceAsOpenGLsLessDoes)
{
    struct row {
        GLenum func;
        bool nearoverfar, faroverclear, equal;
    };
    // For each comparison: does a nearer fragment pass over a farther one,
    // does a fragment pass over the cleared depth (1.0), does an equal one pass.
    const row rows[] = {
        {0x0200, false, false, false},                               // never
        {GL_LESS, true, true, false},  {0x0202, false, false, true}, // equal
        {0x0203, true, true, true},                                  // lequal
        {0x0204, false, false, false},                               // greater
        {0x0205, true, true, false},                                 // notequal
        {0x0206, false, false, true},                                // gequal
        {0x0207, true, true, true},                                  // always
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "depth function 0x" << std::hex << r.func);
        gemodel::reset();
        setupasgame();
        glDepthFunc(r.func);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera(0, 0);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; k++)
            glVertex3f(0, 0, 1); // nearer
        // The two quads share one draw: vertex 0 starts the nearer quad and vertex 6 the farther.
        for (int k = 0; k < 4; k++)
            glVertex3f(0, 0, -1); // farther
        glEnd();
        glutSwapBuffers();
        const auto& l = frame();
        ASSERT_EQ(l.draws.size(), 2u);
        // The cleared depth is the one the clear sprite carries.
        const double cleared = l.draws[0].vertices[1].z;
        const gemodel::draw& d = l.draws[1];
        EXPECT_TRUE(d.with.depthtest);
        EXPECT_TRUE(d.with.depthwrites);
        const double nearz = d.vertices[0].z, farz = d.vertices[6].z;
        const unsigned int f = d.with.depthfunc;
        EXPECT_EQ(gemodel::depthpasses(f, nearz, farz), r.nearoverfar);
        EXPECT_EQ(gemodel::depthpasses(f, farz, cleared), r.faroverclear);
        EXPECT_EQ(gemodel::depthpasses(f, nearz, nearz), r.equal);
    }
}

TEST_F(KitTest, WithoutTheDepthTestNothingIsTestedOrWritten)
{
    // Without setupasgame the depth test is at OpenGL's default, off, and the kit must leave the
    // depth buffer unwritten as well.
    glViewport(0, 0, 480, 272);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++)
        glVertex3f(0, 0, 0);
    glEnd();
    glutSwapBuffers();
    const auto draws = drawsof(frame(), 3);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FALSE(draws[0].with.depthtest);
    EXPECT_FALSE(draws[0].with.depthwrites);
}

TEST_F(KitTest, ShadeModelAndTheStateOpenGLHasOffReachTheEngine)
{
    setupasgame();
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++)
        glVertex3f(0, 0, 0);
    glEnd();
    glShadeModel(0x1d00); // flat
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(1, 1, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 1, 0);
    glEnd();
    glutSwapBuffers();
    const auto draws = drawsof(frame(), 3);
    ASSERT_EQ(draws.size(), 2u);
    // Smooth shading reaches the engine as 1 and flat as 0.
    EXPECT_EQ(draws[0].with.shademode, 1u);
    EXPECT_EQ(draws[1].with.shademode, 0u);
    // Flat quads take the colour of their last vertex, in both triangles.
    for (const gemodel::vertex& v : draws[1].vertices)
        EXPECT_EQ(v.b, 255u);
    const gemodel::state& st = draws[0].with;
    EXPECT_FALSE(st.anyotherenable);
    EXPECT_TRUE(st.clipping);
    // The full depth range is the whole 16-bit span, with clipping on and no command the model
    // does not know.
    EXPECT_EQ(st.minz, 0u);
    EXPECT_EQ(st.maxz, 65535u);
    EXPECT_TRUE(frame().unknown.empty());
}

TEST_F(KitTest, EachFrameIsFinishedWrittenBackEnqueuedDrawnThenShownAtTheBlank)
{
    setupasgame();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();

    const auto& l = frame();
    EXPECT_TRUE(l.finished);
    EXPECT_TRUE(l.readmemorywritten);
    std::vector<what> order;
    for (const gemodel::event& e : gemodel::events())
        order.push_back(e.kind);
    // The cache is written back before the list is queued, the kit waits for it to be drawn, then
    // shows the buffer at the next blank.
    const std::vector<what> want = {what::writeback, what::enqueue, what::listsync,
                                    what::setframebuf, what::waitvblank};
    EXPECT_EQ(order, want);
    const auto enqueued = gemodel::eventsof(what::enqueue)[0];
    EXPECT_EQ(enqueued.args[1], 0) << "no stall address: the list runs to its end";
    const auto synced = gemodel::eventsof(what::listsync)[0];
    EXPECT_EQ(synced.args[0], 1) << "waits for the list it queued";
    EXPECT_EQ(synced.args[1], 0) << "waits until it is drawn";
    const auto shown = gemodel::eventsof(what::setframebuf)[0];
    // The buffer shown is the one the list drew into, addressed from the start of video memory,
    // 512 pixels wide and in 32-bit colour.
    EXPECT_EQ(shown.args[0], long(gemodel::vram + l.draws[0].with.framebuffer));
    EXPECT_EQ(shown.args[1], 512);
    EXPECT_EQ(shown.args[2], 3) << "32-bit colour";
    EXPECT_EQ(l.draws[0].with.frameformat, 3u);
    EXPECT_EQ(l.draws[0].with.framewidth, 512u);
}

TEST_F(KitTest, FramesAlternateBetweenTwoBuffersListsAndVertexAreas)
{
    setupasgame();
    for (int n = 0; n < 4; n++) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera(0, 0);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; k++)
            glVertex3f(0, 0, 0);
        glEnd();
        glutSwapBuffers();
    }
    const auto& ls = gemodel::lists();
    const auto shown = gemodel::eventsof(what::setframebuf);
    ASSERT_EQ(ls.size(), 4u);
    ASSERT_EQ(shown.size(), 4u);
    for (int n = 0; n < 4; n++) {
        SCOPED_TRACE(n);
        // Draw 1 is the quad, after the clear.
        const gemodel::state& st = ls[n].draws[1].with;
        // Each frame is shown from the buffer it was drawn into.
        EXPECT_EQ(shown[n].args[0], long(gemodel::vram + st.framebuffer));
        // Frames two apart reuse the same list, vertex area and colour buffer.
        EXPECT_EQ(ls[n].address, ls[n % 2].address);
        EXPECT_EQ(ls[n].draws[1].address, ls[n % 2].draws[1].address);
        EXPECT_EQ(st.framebuffer, ls[n % 2].draws[1].with.framebuffer);
        EXPECT_TRUE(ls[n].readmemorywritten);
    }
    EXPECT_NE(ls[0].address, ls[1].address);
    EXPECT_NE(ls[0].draws[1].address, ls[1].draws[1].address);
    const unsigned int a = ls[0].draws[1].with.framebuffer, b = ls[1].draws[1].with.framebuffer;
    const unsigned int depth = ls[0].draws[1].with.depthbuffer;
    EXPECT_NE(a, b);
    // Two 512 x 272 colour buffers of 4 bytes a pixel and one depth buffer of
    // 2, none overlapping, all in the 2 MiB of video memory.
    const std::pair<unsigned int, unsigned int> spans[] = {
        {a, a + 512 * 272 * 4}, {b, b + 512 * 272 * 4}, {depth, depth + 512 * 272 * 2}};
    for (const auto& s : spans) {
        EXPECT_LE(s.second, 0x200000u);
        for (const auto& t : spans) {
            if (&s != &t) {
                // Two spans are apart when one ends at or before the other starts.
                EXPECT_TRUE(s.second <= t.first || t.second <= s.first);
            }
        }
    }
}

TEST_F(KitTest, AFullBoardFitsInOneFrameAndAnOverfullOneDropsDrawsSafely)
{
    setupasgame();
    const boardtext::Board full = {
        "WRGBYWRG", "RGBYWRGB", "GBYWRGBY", "BYWRGBYW", "YWRGBYWR", "WRGBYWRG",
        "RGBYWRGB", "GBYWRGBY", "BYWRGBYW", "YWRGBYWR", "WRGBYWRG", "RGBYWRGB",
        "GBYWRGBY", "BYWRGBYW", "YWRGBYWR", "WRGBYWRG", "RGBYWRGB",
    };
    ASSERT_EQ(boardtext::setboard(full), "");
    // 136 board cells of 17 rows by 8, plus the three boxes of the piece.
    boardtext::setpiece(RED, GREEN, BLUE, 3, 0);
    rquad = 10.0f;
    r_quad = -20.0f;
    // drawscene ends its own frame, so the list is ready to read at once.
    drawscene();
    const auto& l = frame();
    EXPECT_TRUE(l.finished);
    // 136 board boxes and 3 piece boxes, six faces of two triangles each.
    size_t vertices = 0;
    for (const auto& d : drawsof(l, 3))
        vertices += d.vertices.size();
    EXPECT_EQ(drawsof(l, 3).size(), 139u);
    // Each box has 6 faces of 2 triangles, 36 vertices.
    EXPECT_EQ(vertices, 139u * 36u);

    // Far more than a frame of the game: the list stays within its buffers
    // and still ends properly.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Each glBegin here holds 6 quads, 36 triangle vertices; 3000 of them overflow the list, so
    // some draws are dropped yet the list must still finish, with more than three full boards'
    // worth kept.
    for (int n = 0; n < 3000; n++) {
        glBegin(GL_QUADS);
        for (int k = 0; k < 24; k++)
            glVertex3f(0, 0, 0);
        glEnd();
    }
    glutSwapBuffers();
    const auto& over = frame();
    EXPECT_TRUE(over.finished);
    EXPECT_LT(drawsof(over, 3).size(), 3000u);
    EXPECT_GT(drawsof(over, 3).size(), 139u * 3);
}

TEST_F(KitTest, TheGamesFirstFrameDrawsThreeBoxesWithTheirFaceColours)
{
    setupasgame();
    // Red, green and yellow stacked in column 3, with no piece placed.
    const boardtext::Board board = boardtext::from<0>({
        "...r....",
        "...g....",
        "...y....",
    });
    ASSERT_EQ(boardtext::setboard(board), "");
    rquad = r_quad = 0.0f;
    drawscene();
    const auto& l = frame();
    ASSERT_FALSE(l.draws.empty());
    // The frame opens with a clear of colour and depth.
    EXPECT_EQ(l.draws[0].with.clearmode, 0x701u);
    const auto boxes = drawsof(l, 3);
    ASSERT_EQ(boxes.size(), 3u);
    // Top, bottom, front, back, left, right: each face two triangles of one colour.
    struct facecolour {
        unsigned int top, front, back, side;
    };
    const facecolour faces[3] = {
        {255, 255, 255, 255}, // red: r 1.3, 1, 1.2, 1.1 all clamp to 255
        {76, 0, 51, 26},      // red's g and b on the green box are its offsets
        {204, 128, 178, 153}, // gray 0.5 + 0.3, + 0, + 0.2, + 0.1 (0.7f is just under)
    };
    const unsigned int red[6] = {faces[0].top,  faces[0].top,  faces[0].front,
                                 faces[0].back, faces[0].side, faces[0].side};
    const unsigned int offsets[6] = {faces[1].top,  faces[1].top,  faces[1].front,
                                     faces[1].back, faces[1].side, faces[1].side};
    const unsigned int gray[6] = {faces[2].top,  faces[2].top,  faces[2].front,
                                  faces[2].back, faces[2].side, faces[2].side};
    for (int face = 0; face < 6; face++) {
        SCOPED_TRACE(face);
        for (int k = 0; k < 6; k++) {
            EXPECT_EQ(boxes[0].vertices[face * 6 + k].r, red[face]);
            EXPECT_EQ(boxes[0].vertices[face * 6 + k].g, offsets[face]);
            EXPECT_EQ(boxes[1].vertices[face * 6 + k].g, red[face]);
            EXPECT_EQ(boxes[1].vertices[face * 6 + k].r, offsets[face]);
            EXPECT_EQ(boxes[2].vertices[face * 6 + k].b, gray[face]);
        }
    }
    // The front face of the top box, centred where the desktop draws it.
    const windowpoint centre = opengl(3 * 3, 0.25, 1, 0, 0);
    double x = 0, y = 0;
    // The front face is the third, starting at vertex 12; its triangles (12, 13, 14) and (12, 14,
    // 17) have these four corners.
    for (int k : {12, 13, 14, 17})
        x += boxes[0].vertices[k].x / 4, y += boxes[0].vertices[k].y / 4;
    EXPECT_NEAR(x, centre.x, 0.05);
    EXPECT_NEAR(y, centre.y, 0.05);
}

TEST(KitAngles, SineAndCosineOfDegreesAreExactToAFloat)
{
    // Includes half-degree steps around the quarter turns, negative angles, turns past a full
    // circle and one far outside any circle.
    const float angles[] = {0,   0.5f,   1,   22.5f,  30,  44.5f,  45,    45.5f, 60,      89.5f, 90,
                            135, 180.5f, 270, 359.5f, 360, 720.5f, -0.5f, -90,   -359.5f, 1e5f};
    for (float a : angles) {
        SCOPED_TRACE(a);
        float s, c;
        glkit::sincosdegrees(a, &s, &c);
        // 2e-7 is about the spacing of floats near 1.
        EXPECT_NEAR(s, std::sin(double(a) * M_PI / 180.0), 2e-7);
        EXPECT_NEAR(c, std::cos(double(a) * M_PI / 180.0), 2e-7);
    }
}

// glutMainLoop never returns: a test leaves it by throwing from a callback.
struct leave {};

// Every callback the loop made, in order.
std::vector<std::string> calls;
// Counts idle passes; the third throws to leave the loop.
int idlepasses = 0;

TEST(KitGlut, MainLoopReshapesOnceDisplaysFirstIdlesAlwaysAndTurnsPressesIntoKeys)
{
    gemodel::reset();
    calls.clear();
    EXPECT_EQ(glutCreateWindow("Colvane 3D"), 1);
    glutDisplayFunc([] { calls.push_back("display"); });
    glutIdleFunc([] {
        calls.push_back("idle");
        if (++idlepasses == 3)
            throw leave{};
    });
    glutReshapeFunc([](int w, int h) {
        calls.push_back("reshape " + std::to_string(w) + "x" + std::to_string(h));
    });
    glutKeyboardFunc(
        [](unsigned char key, int, int) { calls.push_back(std::string("key ") + char(key)); });
    glutSpecialFunc([](int key, int, int) { calls.push_back("special " + std::to_string(key)); });
    // Cross and right together on the first pass, nothing on the second,
    // square, up, start and select on the third.
    gemodel::scriptlatch({PSP_CTRL_CROSS | PSP_CTRL_RIGHT, 0,
                          PSP_CTRL_SQUARE | PSP_CTRL_UP | PSP_CTRL_START | PSP_CTRL_SELECT});
    // glutMainLoop only ends here by the throw from the third idle pass.
    EXPECT_THROW(glutMainLoop(), leave);

    // Reshape once to the screen size, then each pass turns the latch's presses into keys and
    // special keys before the callbacks: display only on the first pass, idle on every pass. Cross
    // gives x, right 102, square s, start a carriage return, select a space and up 101.
    const std::vector<std::string> want = {
        "reshape 480x272", "key x",  "special 102", "display",     "idle", "idle",
        "key s",           "key \r", "key  ",       "special 101", "idle",
    };
    EXPECT_EQ(calls, want);
    const auto setmode = gemodel::eventsof(what::setmode);
    ASSERT_EQ(setmode.size(), 1u);
    EXPECT_EQ(setmode[0].args[1], 480);
    EXPECT_EQ(setmode[0].args[2], 272);
    // The pad's sampling is set again when the loop starts: cycle 0, analog.
    const auto cycle = gemodel::eventsof(what::samplingcycle);
    const auto mode = gemodel::eventsof(what::samplingmode);
    ASSERT_EQ(cycle.size(), 1u);
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ(cycle[0].args[0], 0);
    EXPECT_EQ(mode[0].args[0], 1);
    // One latch read per pass, three passes.
    EXPECT_EQ(gemodel::eventsof(what::readlatch).size(), 3u);
    EXPECT_TRUE(gemodel::eventsof(what::readbuffer).empty()) << "the held buttons are the game's";
}

} // namespace
