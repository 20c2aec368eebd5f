// The OpenGL 1.1 and GLU calls that the viewer makes, through one table of function pointers,
// so that a test can record the call stream (and forward it to the real context). The
// defaults are Mesa's functions. GL_BGR_EXT is defined here for headers that lack it.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

#define TELVARA_GL_FUNCTIONS(X)                                                         \
    X(glBegin, void, (GLenum mode))                                                     \
    X(glEnd, void, ())                                                                  \
    X(glColor3f, void, (GLfloat r, GLfloat g, GLfloat b))                               \
    X(glTexCoord2f, void, (GLfloat s, GLfloat t))                                       \
    X(glVertex3f, void, (GLfloat x, GLfloat y, GLfloat z))                              \
    X(glClearColor, void, (GLclampf r, GLclampf g, GLclampf b, GLclampf a))             \
    X(glClearDepth, void, (GLclampd depth))                                             \
    X(glClear, void, (GLbitfield mask))                                                 \
    X(glShadeModel, void, (GLenum mode))                                                \
    X(glEnable, void, (GLenum cap))                                                     \
    X(glDisable, void, (GLenum cap))                                                    \
    X(glMatrixMode, void, (GLenum mode))                                                \
    X(glLoadIdentity, void, ())                                                         \
    X(glRotatef, void, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z))                \
    X(glScalef, void, (GLfloat x, GLfloat y, GLfloat z))                                \
    X(glViewport, void, (GLint x, GLint y, GLsizei width, GLsizei height))              \
    X(glNewList, void, (GLuint list, GLenum mode))                                      \
    X(glEndList, void, ())                                                              \
    X(glCallList, void, (GLuint list))                                                  \
    X(glGetIntegerv, void, (GLenum name, GLint* values))                                \
    X(glGenTextures, void, (GLsizei n, GLuint* textures))                               \
    X(glBindTexture, void, (GLenum target, GLuint texture))                             \
    X(glTexParameteri, void, (GLenum target, GLenum name, GLint value))                 \
    X(glPixelStorei, void, (GLenum name, GLint value))                                  \
    X(glTexImage2D, void, (GLenum target, GLint level, GLint internal_format,           \
                           GLsizei width, GLsizei height, GLint border, GLenum format,  \
                           GLenum type, const GLvoid* pixels))                          \
    X(glLightfv, void, (GLenum light, GLenum name, const GLfloat* values))              \
    X(glMaterialfv, void, (GLenum face, GLenum name, const GLfloat* values))            \
    X(glColorMaterial, void, (GLenum face, GLenum mode))                                \
    X(glPolygonMode, void, (GLenum face, GLenum mode))                                  \
    X(glBlendFunc, void, (GLenum source, GLenum destination))                           \
    X(glHint, void, (GLenum target, GLenum mode))                                       \
    X(glLineWidth, void, (GLfloat width))                                               \
    X(gluPerspective, void, (GLdouble fovy, GLdouble aspect, GLdouble z_near,           \
                             GLdouble z_far))                                           \
    X(gluLookAt, void, (GLdouble eye_x, GLdouble eye_y, GLdouble eye_z,                 \
                        GLdouble center_x, GLdouble center_y, GLdouble center_z,        \
                        GLdouble up_x, GLdouble up_y, GLdouble up_z))

struct GlApi {
#define TELVARA_GL_MEMBER(name, result, params) result(*name) params = ::name;
    TELVARA_GL_FUNCTIONS(TELVARA_GL_MEMBER)
#undef TELVARA_GL_MEMBER
};

// The table in use; a test may replace entries and must restore them.
GlApi& gl_api();
