// The board renderer's call stream: boxes, faces, colours, camera, cell steps and frame bounds.
#include "frame/frame.h"
#include "tests/frame/scene.h"

#include <GL/gl.h>

namespace {

using glrec::Call;
using scene::Box;

class Draw : public ::testing::Test {
  protected:
    void SetUp() override
    {
        scene::resetall();
    }
};

// Moves the piece where the renderer can never meet it.
void hidepiece()
{
    for (auto& b : gblock)
        b.y = -10;
}

// The calls of one box for a block of components (r, g, b), in order: the
// colour sums are single-precision, as the game adds them.
std::vector<Call> expectedbox(float r, float g, float b)
{
    auto c = [](float x, float y, float z) { return Call{"glColor3f", {x, y, z}, {}, {}}; };
    auto v = [](float x, float y, float z) { return Call{"glVertex3f", {x, y, z}, {}, {}}; };
    return {
        {"glBegin", {double(GL_QUADS)}, {}, {}},
        c(r + 0.3f, g + 0.3f, b + 0.3f),
        v(1, 1, -1),
        v(-1, 1, -1),
        v(-1, 1, 1),
        v(1, 1, 1), // top
        c(r + 0.3f, g + 0.3f, b + 0.3f),
        v(1, -0.5f, 1),
        v(-1, -0.5f, 1),
        v(-1, -0.5f, -1),
        v(1, -0.5f, -1), // bottom
        c(r, g, b),
        v(1, 1, 1),
        v(-1, 1, 1),
        v(-1, -0.5f, 1),
        v(1, -0.5f, 1), // front
        c(r + 0.2f, g + 0.2f, b + 0.2f),
        v(1, -0.5f, -1),
        v(-1, -0.5f, -1),
        v(-1, 1, -1),
        v(1, 1, -1), // back
        c(r + 0.1f, g + 0.1f, b + 0.1f),
        v(-1, 1, 1),
        v(-1, 1, -1),
        v(-1, -0.5f, -1),
        v(-1, -0.5f, 1), // left
        v(1, 1, 1),
        v(1, 1, -1),
        v(1, -0.5f, -1),
        v(1, -0.5f, 1), // right, left's colour
    };
}

std::string show(const Call& c)
{
    std::string s = c.name + "(";
    for (double a : c.args)
        s += std::to_string(a) + ",";
    return s + ")";
}

TEST_F(Draw, EachBoxIsSixQuadsWithFiveColourCallsInOneBeginEnd)
{
    struct Case {
        COLOR colour;
        // What the sums must come to, written out rather than recomputed.
        float top, front, back, side;
    };
    const Case cases[] = {
        {RED, 1.3f, 1.0f, 1.2f, 1.1f},
        {GRAY, 0.8f, 0.5f, 0.7f, 0.6f},
        {WHITE, 1.3f, 1.0f, 1.2f, 1.1f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.colour);
        scene::resetall();
        hidepiece();
        tiles[4][5] = fixture::cell(k.colour);
        drawscene();
        const auto bs = scene::boxes();
        ASSERT_EQ(bs.size(), 1u);
        EXPECT_EQ(bs[0].row, 4);
        EXPECT_EQ(bs[0].col, 5);

        const block& b = tiles[4][5];
        const auto want = expectedbox(b.r, b.g, b.b);
        ASSERT_EQ(bs[0].body.size(), want.size());
        for (size_t n = 0; n < want.size(); n++) {
            SCOPED_TRACE(n);
            EXPECT_EQ(show(bs[0].body[n]), show(want[n]));
            EXPECT_EQ(bs[0].body[n].args, want[n].args);
        }

        // The written-out sums: the first colour component of each face.
        const auto colours = [&] {
            std::vector<double> out;
            for (const auto& c : bs[0].body)
                if (c.name == "glColor3f")
                    out.push_back(c.args[0]);
            return out;
        }();
        EXPECT_EQ(colours, (std::vector<double>{k.top, k.top, k.front, k.back, k.side}));
    }
}

TEST_F(Draw, EmptyBoardDrawsExactlyThePiecesThreeBoxes)
{
    fixture::setpiece(RED, GREEN, GRAY, 3, 0);
    drawscene();
    const auto bs = scene::boxes();
    ASSERT_EQ(bs.size(), 3u);
    const COLOR want[] = {RED, GREEN, GRAY};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bs[k].row, k);
        EXPECT_EQ(bs[k].col, 3);
        const auto f = bs[k].front();
        const block c = fixture::cell(want[k]);
        EXPECT_EQ(f.r, c.r);
        EXPECT_EQ(f.g, c.g);
        EXPECT_EQ(f.b, c.b);
    }
}

// The renderer compares every piece block with each cell: a block that shares
// its cell with another piece block or with the board is drawn all the same,
// the piece's blocks in their order and before the board's.
TEST_F(Draw, EveryPieceBlockOnACellIsDrawnBeforeTheBoardsBox)
{
    struct Place {
        int x, y;
    };
    struct Case {
        const char* what;
        Place piece[3];       // top, middle, bottom, coloured blue, green, gray
        bool board;           // a red board block at row 10, column 6
        const char* expected; // the front colours drawn at row 10, column 6, in order
    };
    const Case cases[] = {
        {"one piece block over a board block", {{6, 9}, {6, 10}, {6, 11}}, true, "GR"},
        {"two piece blocks on one empty cell", {{6, 10}, {6, 10}, {6, 11}}, false, "BG"},
        {"the last two piece blocks on one cell", {{6, 9}, {6, 10}, {6, 10}}, false, "GY"},
        {"all three over a board block", {{6, 10}, {6, 10}, {6, 10}}, true, "BGYR"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene::resetall();
        fixture::setpiece(BLUE, GREEN, GRAY, 0, 0);
        for (int n = 0; n < 3; n++) {
            gblock[n].x = k.piece[n].x;
            gblock[n].y = k.piece[n].y;
        }
        if (k.board)
            tiles[10][6] = fixture::cell(RED);
        drawscene();
        std::string drawn;
        for (const Box& b : scene::boxes()) {
            if (b.row != 10 || b.col != 6)
                continue;
            const auto f = b.front();
            for (const auto& c : boardtext::colours)
                if (c.color != BLACK && f.r == c.r && f.g == c.g && f.b == c.b)
                    drawn += c.letter;
        }
        EXPECT_EQ(drawn, k.expected);
    }
}

TEST_F(Draw, EveryBoxOfAFullBoardSitsInItsCell)
{
    // A board of every colour in a pattern, the piece on top of it: 139 boxes
    // in row-major order, the piece's box first where the two share a cell.
    const COLOR palette[] = {WHITE, RED, GREEN, BLUE, GRAY};
    for (int r = 0; r < 17; r++)
        for (int c = 0; c < 8; c++)
            tiles[r][c] = fixture::cell(palette[(r * 8 + c) % 5]);
    fixture::setpiece(GRAY, WHITE, GRAY, 7, 14);
    drawscene();
    const auto bs = scene::boxes();
    ASSERT_EQ(bs.size(), 139u);
    size_t n = 0;
    for (int r = 0; r < 17; r++) {
        for (int c = 0; c < 8; c++) {
            SCOPED_TRACE(testing::Message() << "row " << r << " col " << c);
            if (c == 7 && r >= 14) {
                EXPECT_EQ(bs[n].row, r);
                EXPECT_EQ(bs[n].col, c);
                EXPECT_EQ(bs[n].front().r, gblock[r - 14].r);
                n++;
            }
            EXPECT_EQ(bs[n].row, r);
            EXPECT_EQ(bs[n].col, c);
            EXPECT_EQ(bs[n].front().r, tiles[r][c].r);
            EXPECT_EQ(bs[n].front().g, tiles[r][c].g);
            EXPECT_EQ(bs[n].front().b, tiles[r][c].b);
            n++;
        }
    }
}

TEST_F(Draw, CellsAreDrawnByTheirColourNotTheirComponents)
{
    struct Case {
        const char* what;
        COLOR colour;
        float r, g, b;
        bool drawn;
    };
    const Case cases[] = {
        {"black with white components", BLACK, 1, 1, 1, false},
        {"black with odd components", BLACK, 0.25f, 0.75f, 0.5f, false},
        {"black as usual", BLACK, 0, 0, 0, false},
        {"red with zero components", RED, 0, 0, 0, true},
        {"a colour value outside the table", COLOR(9), 0.1f, 0.2f, 0.3f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene::resetall();
        hidepiece();
        block b;
        b.color = k.colour;
        b.r = k.r;
        b.g = k.g;
        b.b = k.b;
        tiles[16][7] = b;
        drawscene();
        const auto bs = scene::boxes();
        ASSERT_EQ(bs.size(), k.drawn ? 1u : 0u);
        if (k.drawn) {
            EXPECT_EQ(bs[0].row, 16);
            EXPECT_EQ(bs[0].col, 7);
            EXPECT_EQ(bs[0].front().g, k.g);
        }
    }
}

TEST_F(Draw, PieceBlocksOffTheBoardAreNotDrawn)
{
    struct Case {
        const char* what;
        int x, y;
    };
    const Case cases[] = {
        {"left of column 0", -1, 5}, {"right of column 7", 8, 5}, {"above row 0", 2, -1},
        {"below row 16", 2, 17},     {"far away", 1000, -1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene::resetall();
        fixture::setpiece(RED, GREEN, BLUE, 4, 3);
        // Only the middle block is moved off; the other two stay drawable.
        gblock[1].x = k.x;
        gblock[1].y = k.y;
        drawscene();
        const auto bs = scene::boxes();
        ASSERT_EQ(bs.size(), 2u);
        EXPECT_EQ(bs[0].row, 3);
        EXPECT_EQ(bs[1].row, 5);
        EXPECT_EQ(bs[0].front().r, 1.0f);
        EXPECT_EQ(bs[1].front().b, 1.0f);
    }
}

TEST_F(Draw, FrameOpensWithClearAndCameraAndClosesWithSwap)
{
    rquad = 12.5f;
    r_quad = -367.25f;
    fixture::setpiece(RED, GREEN, BLUE, 0, 0);
    drawscene();
    const auto& calls = glrec::calls();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(show(calls[0]), show({"glClear", {16640}, {}, {}}));
    EXPECT_EQ(calls[1].name, "glLoadIdentity");
    EXPECT_EQ(calls[2].name, "glTranslatef");
    EXPECT_EQ(calls[2].args, (std::vector<double>{-10, 15, -45}));
    EXPECT_EQ(calls[3].name, "glRotatef");
    EXPECT_EQ(calls[3].args, (std::vector<double>{12.5, 1, 0, 0}));
    EXPECT_EQ(calls[4].name, "glRotatef");
    EXPECT_EQ(calls[4].args, (std::vector<double>{-367.25, 0, 1, 0}));
    EXPECT_EQ(calls.back().name, "glutSwapBuffers");
    EXPECT_EQ(glrec::named("glutSwapBuffers").size(), 1u);
    EXPECT_EQ(glrec::named("glClear").size(), 1u);
    EXPECT_EQ(glrec::named("glLoadIdentity").size(), 1u);
    EXPECT_EQ(glrec::named("glRotatef").size(), 2u);

    // The renderer leaves the matrix stack, the GL state and the projection alone.
    for (const char* never : {"glPushMatrix", "glPopMatrix", "glMatrixMode", "glEnable",
                              "glDisable", "glViewport", "gluPerspective"})
        EXPECT_TRUE(glrec::named(never).empty()) << never;
}

TEST_F(Draw, CellStepsWalkEightColumnsThenDropARow)
{
    hidepiece();
    drawscene();
    const auto ts = glrec::named("glTranslatef");
    ASSERT_EQ(ts.size(), 1u + 17 * 9);
    size_t n = 1;
    for (int r = 0; r < 17; r++) {
        for (int c = 0; c < 8; c++) {
            SCOPED_TRACE(testing::Message() << "row " << r << " col " << c);
            EXPECT_EQ(ts[n++].args, (std::vector<double>{3, 0, 0}));
        }
        SCOPED_TRACE(testing::Message() << "end of row " << r);
        EXPECT_EQ(ts[n++].args, (std::vector<double>{-24, -2, 0}));
    }
    // An empty board with the piece away draws nothing at all.
    EXPECT_TRUE(glrec::named("glBegin").empty());
    EXPECT_EQ(glrec::calls().back().name, "glutSwapBuffers");
}

TEST_F(Draw, DrawingChangesNoGameState)
{
    fixture::setboard(fixture::bottom({
        "RRR.....",
        "G.G.....",
        "BBYB....",
        "WWGWYYY.",
    }));
    fixture::setpiece(RED, RED, RED, 3, 0);
    score = 17;
    rquad = 1.5f;
    const fixture::State before = fixture::snapshot();
    drawscene();
    EXPECT_EQ(fixture::snapshot(), before);
    EXPECT_EQ(scene::boxes().size(), 3u + 3 + 2 + 4 + 7);
}

} // namespace
