// colv-bench: times the game's per-frame work with a no-op GL; checks it allocates nothing.
//
//   colv-bench [benchmark options]       Google Benchmark timings, one frame per iteration
//   colv-bench --check                   fixtures and the heap count over 1,000 played frames,
//                                        no timing (exit 1 on a fault)
//   colv-bench --run SCENARIO FRAMES     runs FRAMES frames of SCENARIO for callgrind; the frames
//                                        themselves are in measured_steps/_draw/_frame, so
//                                        --toggle-collect on those names counts them and nothing
//                                        else
#include "bench/boards.h"
#include "bench/clock.h"
#include "bench/heapcount.h"
#include "frame/frame.h"
#include "game/game.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The measured units, kept out of line under plain names so callgrind can
// switch collection on at their entry and off at their exit.
extern "C" __attribute__((noinline)) void measured_steps()
{
    checkformovedown();
    procblocks();
}

extern "C" __attribute__((noinline)) void measured_draw()
{
    drawscene();
}

extern "C" __attribute__((noinline)) void measured_frame()
{
    render();
}

// A clean game on one of the boards, with the piece at its spawn place and
// the gravity timer's first call (two clock reads, the guard) already made.
void setup(const boards::Board& board)
{
    boards::load(board);
    boards::placepiece();
    score = 0;
    rquad = 0.0f;
    r_quad = 0.0f;
    checkformovedown();
}

struct Scenario {
    const char* name;
    const boards::Board* board;
    // The step changes the board (a line goes, blocks fall), so the board is
    // put back before every frame; boards that the steps leave as they are
    // are not touched between frames.
    bool restore;
};

const Scenario scenarios[] = {
    {"empty", &boards::empty, false},
    {"full", &boards::full, false},
    {"lastline", &boards::lastline, true},
    {"settling", &boards::settling, true},
};

block saved[17][8];

// One iteration is one frame; this counter shows its CPU time (e.g. "6.4us").
void perframe(benchmark::State& state)
{
    state.counters["per_frame"] = benchmark::Counter(
        1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

inline void restoreboard()
{
    std::memcpy(tiles, saved, sizeof tiles);
}

void BM_Steps(benchmark::State& state, const Scenario& sc)
{
    setup(*sc.board);
    std::memcpy(saved, tiles, sizeof tiles);
    for (auto _ : state) {
        if (sc.restore)
            restoreboard();
        measured_steps();
        benchmark::ClobberMemory();
    }
    perframe(state);
}

// What the put-back costs on its own, to subtract from the boards that need it.
void BM_RestoreOnly(benchmark::State& state)
{
    setup(boards::full);
    std::memcpy(saved, tiles, sizeof tiles);
    for (auto _ : state) {
        restoreboard();
        benchmark::ClobberMemory();
    }
    perframe(state);
}

void BM_Draw(benchmark::State& state, const boards::Board& board)
{
    setup(board);
    for (auto _ : state) {
        measured_draw();
        benchmark::ClobberMemory();
    }
    perframe(state);
}

// The whole frame as GLUT calls it: game steps, then drawing, with GL empty.
void BM_Frame(benchmark::State& state, const boards::Board& board)
{
    setup(board);
    for (auto _ : state) {
        measured_frame();
        benchmark::ClobberMemory();
    }
    perframe(state);
}

// Plays frames of a live game: the clock moves one second every four
// frames, so pieces fall, lock, spawn, clear lines, settle and end games, and
// moves and view turns run between frames as the pad would run them. The
// first half warms up (standard output's buffer, the timer's first call);
// allocations are counted over the second.
struct Played {
    long allocations;
    int points;         // scored in the counted half: lines were cleared
    long gameoverbytes; // game-over lines written in the counted half
};

Played playcounted(int frames)
{
    // The game-over lines go to a scratch file, which shows they happened.
    char path[] = "/tmp/colv-bench-XXXXXX";
    const int sink = mkstemp(path);
    if (sink >= 0)
        unlink(path);
    fflush(stdout);
    const int keep = dup(1);
    if (sink >= 0)
        dup2(sink, 1);
    auto written = [sink]() -> long {
        fflush(stdout);
        struct stat st {};
        return sink >= 0 && fstat(sink, &st) == 0 ? long(st.st_size) : 0;
    };

    auto play = [](int n) {
        for (int f = 0; f < n; f++) {
            if (f % 4 == 0)
                benchclock::now++;
            switch (rand() % 6) {
            case 0:
                moveleft();
                break;
            case 1:
                moveright();
                break;
            case 2:
                shiftup();
                break;
            case 3:
                movedown();
                break;
            case 4:
                rquad += 0.5f;
                break;
            default:
                r_quad -= 0.5f;
                break;
            }
            render();
        }
    };

    srand(1);
    boards::load(boards::empty);
    releaseblock();
    play(frames);
    const int score0 = score;
    const long bytes0 = written();
    heapcount::start();
    play(frames);
    Played out{};
    out.allocations = heapcount::stop();
    out.points = score - score0;
    out.gameoverbytes = written() - bytes0;

    dup2(keep, 1);
    close(keep);
    if (sink >= 0)
        close(sink);
    return out;
}

// The fixtures must be what they claim, or the timings mean something else.
int check()
{
    int faults = 0;
    auto fault = [&faults](const char* what) {
        fprintf(stderr, "colv-bench: %s\n", what);
        faults++;
    };

    setup(boards::full);
    measured_steps();
    if (!boards::holds(boards::full) || score != 0)
        fault("the full board is not line-free: a step changed it");

    setup(boards::lastline);
    measured_steps();
    boards::Board after = boards::lastline;
    std::string row14 = after[14], row15 = after[15], row16 = after[16];
    row14[7] = '.';
    row15[6] = '.';
    row16[5] = '.';
    after[14] = row14.c_str();
    after[15] = row15.c_str();
    after[16] = row16.c_str();
    if (!boards::holds(after) || score != 10)
        fault("the last-line board did not lose exactly its one diagonal for 10 points");

    setup(boards::settling);
    measured_steps();
    if (score != 0 || boards::holds(boards::settling))
        fault("the settling board did not settle without scoring");

    // The counter has to see an allocation before its zero means anything.
    heapcount::start();
    void* volatile probe = ::operator new(16);
    const long seen = heapcount::stop();
    ::operator delete(probe);
    if (seen != 1)
        fault("the allocation counter does not see operator new");

    const Played played = playcounted(1000);
    printf(
        "heap allocations over 1000 frames: %ld (those frames scored %d points and ended games)\n",
        played.allocations, played.points);
    if (played.points == 0 || played.gameoverbytes == 0)
        fault("the counted frames cleared no line or ended no game, so the heap count missed those "
              "paths");
    if (played.allocations != 0)
        fault("frames allocate on the heap");

    if (faults == 0)
        printf("colv-bench: fixtures and heap check passed\n");
    return faults == 0 ? 0 : 1;
}

int runframes(const std::string& name, long frames)
{
    void (*measured)() = nullptr;
    const boards::Board* board = nullptr;
    bool restore = false;
    for (const Scenario& sc : scenarios) {
        if (name == std::string("steps-") + sc.name) {
            measured = measured_steps;
            board = sc.board;
            restore = sc.restore;
        }
    }
    if (name == "draw-empty" || name == "draw-full" || name == "frame-full") {
        measured = name == "frame-full" ? measured_frame : measured_draw;
        board = name == "draw-empty" ? &boards::empty : &boards::full;
    }
    if (!measured) {
        fprintf(stderr, "colv-bench: unknown scenario %s\n", name.c_str());
        return 2;
    }
    setup(*board);
    std::memcpy(saved, tiles, sizeof tiles);
    for (long f = 0; f < frames; f++) {
        if (restore)
            restoreboard();
        measured();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0)
        return check();
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return runframes(argv[2], std::atol(argv[3]));

    for (const Scenario& sc : scenarios)
        benchmark::RegisterBenchmark((std::string("steps/") + sc.name).c_str(), BM_Steps, sc);
    benchmark::RegisterBenchmark("restore_only", BM_RestoreOnly);
    benchmark::RegisterBenchmark("draw/empty", BM_Draw, boards::empty);
    benchmark::RegisterBenchmark("draw/full", BM_Draw, boards::full);
    benchmark::RegisterBenchmark("frame/full", BM_Frame, boards::full);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
