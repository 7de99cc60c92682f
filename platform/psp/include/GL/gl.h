/* Handheld GL kit stand-in: the fixed-function OpenGL 1.x calls and constants the game uses. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Gives C and C++ callers the GL scalar types, the mode and capability values, and the
   immediate-mode drawing, clearing, depth, matrix and viewport calls, all with C linkage so the
   symbols keep their plain, unmangled names. */
typedef unsigned int GLenum;
typedef unsigned int GLbitfield;
typedef int GLint;
typedef int GLsizei;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef void GLvoid;

/* With GL_QUADS, each four vertices between glBegin and glEnd make one quad. */
#define GL_QUADS 0x0007
#define GL_LESS 0x0201
#define GL_DEPTH_TEST 0x0B71
#define GL_SMOOTH 0x1D01
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
/* These bits are ORed into glClear's mask: both together are 0x4100. */
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000

void glBegin(GLenum mode);
void glEnd(void);
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void glClear(GLbitfield mask);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClearDepth(GLclampd depth);
void glDepthFunc(GLenum func);
void glEnable(GLenum cap);
void glShadeModel(GLenum mode);
void glMatrixMode(GLenum mode);
void glLoadIdentity(void);
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);

#ifdef __cplusplus
}
#endif
