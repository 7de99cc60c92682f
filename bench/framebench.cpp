// colv-framebench: frames per second of the game's frame against a bare replay of its GL calls.
//
//   colv-framebench CALLS [FRAMES_PER_HALF [ROUNDS]]     (default 50 and 40)
//
// Opens the game's kind of GLUT window (480 x 272, display mode 26, the
// game's own GL state and reshape), puts a full board and the piece in place,
// and alternates in one run: (a) render(), the game's frame as GLUT calls it,
// and (b) a loop over the GL calls of one such frame, as colv-framerecord
// wrote them to the file CALLS from the same drawing code, replayed from a list. The clock stands
// still (see bench/clock.h), so the gravity step never fires and the full, line-free board stays as
// it is. A round is a short run of each, in alternating order, so the load of other processes on a
// shared machine falls on both alike; the figure is the median over the rounds of each round's
// ratio (a) / (b).
#include "bench/boards.h"
#include "frame/frame.h"
#include "game/game.h"

#include <GL/glut.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

enum Code : std::uint8_t { BEGIN, END, VERTEX, COLOR3, CLEAR, IDENTITY, TRANSLATE, ROTATE, SWAP };

struct Op {
    Code code;
    GLenum e;
    float a[4];
};

std::vector<Op> frameops;

// Reads colv-framerecord's list: a call's name, then its arguments. A call
// the replay has no code for ends the bench, so none can go missing.
bool loadframe(const char* path)
{
    static const struct {
        const char* name;
        Code code;
    } known[] = {
        {"glBegin", BEGIN},          {"glEnd", END},        {"glVertex3f", VERTEX},
        {"glColor3f", COLOR3},       {"glClear", CLEAR},    {"glLoadIdentity", IDENTITY},
        {"glTranslatef", TRANSLATE}, {"glRotatef", ROTATE}, {"glutSwapBuffers", SWAP},
    };
    FILE* in = fopen(path, "r");
    if (!in) {
        fprintf(stderr, "colv-framebench: cannot read %s\n", path);
        return false;
    }
    char line[256];
    while (fgets(line, sizeof line, in)) {
        char* rest = line;
        const char* name = strtok_r(line, " \n", &rest);
        if (!name)
            continue;
        Op op{};
        bool found = false;
        for (const auto& k : known)
            if (strcmp(k.name, name) == 0) {
                op.code = k.code;
                found = true;
            }
        if (!found) {
            fprintf(stderr, "colv-framebench: the frame calls %s, which the replay lacks\n", name);
            fclose(in);
            return false;
        }
        double args[4] = {};
        int n = 0;
        while (const char* a = strtok_r(nullptr, " \n", &rest))
            if (n < 4)
                args[n++] = strtod(a, nullptr);
        // The enum of glBegin and glClear, or the float arguments of the rest.
        op.e = (GLenum)args[0];
        for (int k = 0; k < 4; k++)
            op.a[k] = (float)args[k];
        frameops.push_back(op);
    }
    fclose(in);
    return !frameops.empty();
}

// The replay: nothing but a walk over the list and the calls themselves.
void replayframe()
{
    for (const Op& op : frameops) {
        switch (op.code) {
        case BEGIN:
            glBegin(op.e);
            break;
        case END:
            glEnd();
            break;
        case VERTEX:
            glVertex3f(op.a[0], op.a[1], op.a[2]);
            break;
        case COLOR3:
            glColor3f(op.a[0], op.a[1], op.a[2]);
            break;
        case CLEAR:
            glClear(op.e);
            break;
        case IDENTITY:
            glLoadIdentity();
            break;
        case TRANSLATE:
            glTranslatef(op.a[0], op.a[1], op.a[2]);
            break;
        case ROTATE:
            glRotatef(op.a[0], op.a[1], op.a[2], op.a[3]);
            break;
        case SWAP:
            glutSwapBuffers();
            break;
        }
    }
}

using Clock = std::chrono::steady_clock;

int perround = 50;
int rounds = 40;
int warmup = 60;

// Which half of which round the idle callback is in.
int round_ = 0;
int half = 0;
int done = 0;
Clock::time_point started;
double startedcpu = 0;
// Frames per second of wall-clock time, and per second of this process's CPU
// time (all its threads, the rasteriser's included): the second is less
// shaken by other processes on a busy machine and serves as a cross-check.
std::vector<double> gamefps, replayfps, gamecpufps, replaycpufps;

double cpuseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool gamefirst()
{
    return round_ % 2 == 0; // alternate the order so drift hits both alike
}

bool gamehalf()
{
    return (half == 0) == gamefirst();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A cheap fingerprint of what is on screen, to show both modes draw the same.
// Mesa's software path leaves the back buffer as it was drawn after the swap,
// and front-buffer reads see nothing under Xvfb, so the back buffer is read.
std::uint64_t screenprint(long* lit)
{
    static std::vector<unsigned char> pixels(480 * 272 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 480, 272, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::uint64_t h = 1469598103934665603ull;
    *lit = 0;
    for (size_t k = 0; k < pixels.size(); k += 4) {
        for (int c = 0; c < 3; c++)
            h = (h ^ pixels[k + c]) * 1099511628211ull;
        if (pixels[k] | pixels[k + 1] | pixels[k + 2])
            (*lit)++;
    }
    return h;
}

// Fills the back buffer with a colour no frame shows, so a mode that drew
// nothing cannot pass for one that drew the picture.
void paint()
{
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void finish()
{
    std::vector<double> ratios, cpuratios;
    for (size_t k = 0; k < gamefps.size(); k++) {
        ratios.push_back(gamefps[k] / replayfps[k]);
        cpuratios.push_back(gamecpufps[k] / replaycpufps[k]);
    }
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    printf("game frame fps (median): %.1f\n", median(gamefps));
    printf("replay fps (median): %.1f\n", median(replayfps));
    printf("ratio game/replay, quartiles over %zu rounds: %.3f %.3f %.3f\n", n, ratios[n / 4],
           median(ratios), ratios[(3 * n) / 4]);
    printf("ratio game/replay by CPU time (median of rounds): %.3f\n", median(cpuratios));
    printf("ratio game/replay (median of rounds): %.3f\n", median(ratios));
    fflush(stdout);
    exit(0);
}

void idle()
{
    if (warmup > 0) {
        // Let the window map and the driver settle before anything counts;
        // then check both modes leave the same picture.
        render();
        if (--warmup == 0) {
            long litgame = 0, litreplay = 0;
            paint();
            render();
            const std::uint64_t game = screenprint(&litgame);
            paint();
            replayframe();
            const std::uint64_t replay = screenprint(&litreplay);
            printf("renderer: %s, GL %s\n", (const char*)glGetString(GL_RENDERER),
                   (const char*)glGetString(GL_VERSION));
            printf("frame: %zu GL calls, %ld lit pixels\n", frameops.size(), litgame);
            if (game != replay || litgame != litreplay || litgame == 0) {
                fprintf(stderr, "colv-framebench: the replay does not draw the game's picture\n");
                exit(1);
            }
            glFinish();
            started = Clock::now();
            startedcpu = cpuseconds();
        }
        return;
    }

    if (gamehalf())
        render();
    else
        replayframe();

    if (++done < perround)
        return;
    glFinish();
    const Clock::time_point now = Clock::now();
    const double nowcpu = cpuseconds();
    const double fps = perround / std::chrono::duration<double>(now - started).count();
    (gamehalf() ? gamefps : replayfps).push_back(fps);
    (gamehalf() ? gamecpufps : replaycpufps).push_back(perround / (nowcpu - startedcpu));
    done = 0;
    if (++half == 2) {
        if (getenv("COLV_FRAMEBENCH_ROUNDS"))
            printf("round %d: game %.1f fps, replay %.1f fps\n", round_ + 1, gamefps.back(),
                   replayfps.back());
        half = 0;
        if (++round_ == rounds)
            finish();
    }
    started = Clock::now();
    startedcpu = cpuseconds();
}

void display() {}

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: colv-framebench CALLS [FRAMES_PER_HALF [ROUNDS]]\n");
        return 2;
    }
    if (!loadframe(argv[1]))
        return 1;
    if (argc > 2)
        perround = std::max(1, atoi(argv[2]));
    if (argc > 3)
        rounds = std::max(1, atoi(argv[3]));

    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(480, 272);
    glutInitWindowPosition(0, 0);
    wnd = glutCreateWindow("Colvane 3D");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutReshapeFunc(resize);
    initgl(640, 480);

    // 136 cells and the 3 piece blocks: 139 boxes every frame.
    boards::load(boards::full);
    boards::placepiece();
    // The game steps of one frame, then its drawing, as render() runs them.
    checkformovedown();
    procblocks();

    glutMainLoop();
    return 0;
}
