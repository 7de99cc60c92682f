// A recording GL, GLU and GLUT, linked into test binaries in place of the real libraries.
//
// Every GL, GLU and GLUT entry point the game uses (and a few it must never
// use, so a stray call shows up in the stream rather than as a link error) is
// defined here with the published signature. Each call appends one Call to a
// global stream; nothing is drawn and no window exists. glutMainLoop records
// itself, runs the optional loop hook and returns, so `main` can run to its end
// inside a test.
#pragma once

#include <string>
#include <vector>

namespace glrec {

struct Call {
    std::string name;
    // Numeric arguments in order, each exactly as passed: float arguments
    // widen to double without rounding, so compare them with double(1.3f).
    std::vector<double> args;
    // Pointer arguments in order: callbacks, glutInit's argc address and argv.
    std::vector<const void*> ptrs;
    // glutCreateWindow's title.
    std::string text;
};

// The calls since the last reset(), oldest first.
const std::vector<Call>& calls();
// The calls of one name, oldest first.
std::vector<Call> named(const std::string& name);
// Just the names, for checking an order at a glance.
std::vector<std::string> names();

// Empties the stream and restores every default below.
void reset();

// glutCreateWindow returns this; 1 by default.
void setwindowid(int id);

// Runs inside glutMainLoop after it has been recorded; none by default.
// A test can play the window system here: reshape, display, keys.
void onmainloop(void (*hook)());

// Runs after every recorded call (including srand, when a test records it
// through record()); none by default. Lets a test note game state at the
// moment of a given call.
void onrecord(void (*observer)(const Call&));

// Appends a call made by something other than GL, e.g. a test's own srand.
void record(Call call);

// The callbacks most recently registered with GLUT; null until registered.
struct Callbacks {
    void (*display)() = nullptr;
    void (*idle)() = nullptr;
    void (*reshape)(int, int) = nullptr;
    void (*keyboard)(unsigned char, int, int) = nullptr;
    void (*special)(int, int, int) = nullptr;
    void (*keyboardup)(unsigned char, int, int) = nullptr;
    void (*specialup)(int, int, int) = nullptr;
};
const Callbacks& callbacks();

} // namespace glrec
