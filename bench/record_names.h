// Forced in front of a second compilation of frame/draw.cpp, so that copy sends its GL calls to colv-framebench's recorder.
//
// The same source, the same state and the same path through it give the exact
// call stream of one frame; the copy drawn for real stays untouched.
#pragma once

#define drawscene rec_drawscene
#define glBegin rec_glBegin
#define glEnd rec_glEnd
#define glVertex3f rec_glVertex3f
#define glColor3f rec_glColor3f
#define glClear rec_glClear
#define glLoadIdentity rec_glLoadIdentity
#define glTranslatef rec_glTranslatef
#define glRotatef rec_glRotatef
#define glutSwapBuffers rec_glutSwapBuffers
