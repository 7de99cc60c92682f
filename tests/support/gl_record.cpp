// A recording GL, GLU and GLUT, linked into test binaries in place of the real libraries.
#include "tests/support/gl_record.h"

#include <GL/glu.h>
#include <GL/glut.h>

#include <utility>

namespace glrec {
namespace {

std::vector<Call> stream;
int windowid = 1;
void (*loophook)() = nullptr;
void (*observer)(const Call&) = nullptr;
Callbacks registered;

// Builds a Call and passes it through record() rather than pushing it directly, so the observer
// sees GL calls the same way it sees a test's own calls.
void put(const char* name, std::vector<double> args = {}, std::vector<const void*> ptrs = {},
         std::string text = {})
{
    record(Call{name, std::move(args), std::move(ptrs), std::move(text)});
}

// Function pointers are not object pointers; keep the cast in one place.
template <typename F> const void* fp(F* f)
{
    return reinterpret_cast<const void*>(f);
}

} // namespace

const std::vector<Call>& calls()
{
    return stream;
}

// Returns copies of the matching calls, so the result stays unchanged when later calls extend the
// stream.
std::vector<Call> named(const std::string& name)
{
    std::vector<Call> out;
    for (const Call& c : stream)
        if (c.name == name)
            out.push_back(c);
    return out;
}

std::vector<std::string> names()
{
    std::vector<std::string> out;
    out.reserve(stream.size());
    for (const Call& c : stream)
        out.push_back(c.name);
    return out;
}

// Clears only this recorder's state; the scripted clock and random generator keep theirs until
// fake::reset().
void reset()
{
    stream.clear();
    windowid = 1;
    loophook = nullptr;
    observer = nullptr;
    registered = Callbacks{};
}

void setwindowid(int id)
{
    windowid = id;
}

void onmainloop(void (*hook)())
{
    loophook = hook;
}

void onrecord(void (*f)(const Call&))
{
    observer = f;
}

void record(Call call)
{
    // The call is already in the stream when the observer runs, so calls() and names() read inside
    // the observer include it.
    stream.push_back(std::move(call));
    if (observer)
        observer(stream.back());
}

const Callbacks& callbacks()
{
    return registered;
}

} // namespace glrec

using glrec::fp;
using glrec::put;
using glrec::registered;

extern "C" {

// GL
void glBegin(GLenum mode)
{
    // Enum and bitfield values convert to double exactly, so a test can compare them with
    // double(GL_TRIANGLES) and the like.
    put("glBegin", {double(mode)});
}
void glEnd(void)
{
    put("glEnd");
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    // Float to double widening is exact, so a recorded 1.3f equals double(1.3f) and never 1.3.
    put("glVertex3f", {x, y, z});
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    put("glColor3f", {r, g, b});
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    put("glColor4f", {r, g, b, a});
}
void glClear(GLbitfield mask)
{
    put("glClear", {double(mask)});
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    put("glClearColor", {r, g, b, a});
}
void glClearDepth(GLclampd depth)
{
    put("glClearDepth", {depth});
}
void glDepthFunc(GLenum func)
{
    put("glDepthFunc", {double(func)});
}
void glEnable(GLenum cap)
{
    put("glEnable", {double(cap)});
}
void glDisable(GLenum cap)
{
    put("glDisable", {double(cap)});
}
void glShadeModel(GLenum mode)
{
    put("glShadeModel", {double(mode)});
}
void glMatrixMode(GLenum mode)
{
    put("glMatrixMode", {double(mode)});
}
void glLoadIdentity(void)
{
    put("glLoadIdentity");
}
void glPushMatrix(void)
{
    put("glPushMatrix");
}
void glPopMatrix(void)
{
    put("glPopMatrix");
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    put("glTranslatef", {x, y, z});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    put("glRotatef", {angle, x, y, z});
}
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    put("glViewport", {double(x), double(y), double(w), double(h)});
}
void glFlush(void)
{
    put("glFlush");
}
void glFinish(void)
{
    put("glFinish");
}

// GLU
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble znear, GLdouble zfar)
{
    put("gluPerspective", {fovy, aspect, znear, zfar});
}

// GLUT
void glutInit(int* pargc, char** argv)
{
    // A null argc pointer is recorded as -1 in args. Both addresses are still kept in ptrs, so a
    // test can check that main passed its own argc and argv.
    put("glutInit", {pargc ? double(*pargc) : -1.0}, {pargc, argv});
}
void glutInitDisplayMode(unsigned int mode)
{
    put("glutInitDisplayMode", {double(mode)});
}
void glutInitWindowSize(int w, int h)
{
    put("glutInitWindowSize", {double(w), double(h)});
}
void glutInitWindowPosition(int x, int y)
{
    put("glutInitWindowPosition", {double(x), double(y)});
}
int glutCreateWindow(const char* title)
{
    // A null title is recorded as empty text.
    put("glutCreateWindow", {}, {}, title ? title : "");
    // Returns whatever setwindowid() last set, or 1 after reset(), whatever the title.
    return glrec::windowid;
}
void glutDisplayFunc(void (*f)(void))
{
    // The callback is stored before the call is recorded, so an observer reacting to this call
    // already finds it in callbacks(). A second registration replaces the first.
    registered.display = f;
    put("glutDisplayFunc", {}, {fp(f)});
}
void glutIdleFunc(void (*f)(void))
{
    registered.idle = f;
    put("glutIdleFunc", {}, {fp(f)});
}
void glutReshapeFunc(void (*f)(int, int))
{
    registered.reshape = f;
    put("glutReshapeFunc", {}, {fp(f)});
}
void glutKeyboardFunc(void (*f)(unsigned char, int, int))
{
    registered.keyboard = f;
    put("glutKeyboardFunc", {}, {fp(f)});
}
void glutSpecialFunc(void (*f)(int, int, int))
{
    registered.special = f;
    put("glutSpecialFunc", {}, {fp(f)});
}
void glutKeyboardUpFunc(void (*f)(unsigned char, int, int))
{
    registered.keyboardup = f;
    put("glutKeyboardUpFunc", {}, {fp(f)});
}
void glutSpecialUpFunc(void (*f)(int, int, int))
{
    registered.specialup = f;
    put("glutSpecialUpFunc", {}, {fp(f)});
}
void glutIgnoreKeyRepeat(int ignore)
{
    put("glutIgnoreKeyRepeat", {double(ignore)});
}
void glutSetKeyRepeat(int mode)
{
    put("glutSetKeyRepeat", {double(mode)});
}
void glutPostRedisplay(void)
{
    put("glutPostRedisplay");
}
void glutSwapBuffers(void)
{
    put("glutSwapBuffers");
}
void glutMainLoop(void)
{
    // Recording comes first, so glutMainLoop precedes every call the hook makes. The function then
    // returns instead of looping, which lets the caller continue past it.
    put("glutMainLoop");
    if (glrec::loophook)
        glrec::loophook();
}

} // extern "C"
