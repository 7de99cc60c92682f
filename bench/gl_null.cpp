// A GL, GLU and GLUT that do nothing, linked into colv-bench to time the frame without a driver.
//
// Each entry point keeps its published signature and an empty body in its own
// translation unit, so the game still pays for every call it makes (argument
// set-up, the call, the return) and nothing else.
#include <GL/glu.h>
#include <GL/glut.h>

extern "C" {

void glBegin(GLenum) {}
void glEnd(void) {}
void glVertex3f(GLfloat, GLfloat, GLfloat) {}
void glColor3f(GLfloat, GLfloat, GLfloat) {}
void glClear(GLbitfield) {}
void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {}
void glClearDepth(GLclampd) {}
void glDepthFunc(GLenum) {}
void glEnable(GLenum) {}
void glShadeModel(GLenum) {}
void glMatrixMode(GLenum) {}
void glLoadIdentity(void) {}
void glTranslatef(GLfloat, GLfloat, GLfloat) {}
void glRotatef(GLfloat, GLfloat, GLfloat, GLfloat) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}

void gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble) {}

void glutSwapBuffers(void) {}

} // extern "C"
