// Our GL kit's GLU: the perspective projection, the same for every target.
#include "glkit.h"

#include <GL/glu.h>

extern "C" void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    // The console's engine and WebGL compute in single precision, so the matrix is made in it too.
    const float n = (float)zNear, f = (float)zFar, a = (float)aspect;
    float sine, cosine;
    glkit::sincosdegrees((float)fovy / 2.0f, &sine, &cosine);
    // GLU leaves the matrix alone when it would divide by zero.
    if (f == n || sine == 0.0f || a == 0.0f)
        return;
    const float cotangent = cosine / sine;
    const float m[16] = {
        cotangent / a,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        cotangent,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        (f + n) / (n - f),
        -1.0f,
        0.0f,
        0.0f,
        2.0f * f * n / (n - f),
        0.0f,
    };
    glkit::multiplymatrix(m);
}
