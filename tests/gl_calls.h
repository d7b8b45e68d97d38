// Every GL entry point the library calls, with its return type and parameter
// types: GL_CALLS(X) expands X(return type, name, parameter types...) once
// per entry point. The recorder (gl_trace.cpp) installs a wrapper for each,
// and fails to compile if the library calls one that is missing here or if a
// line's types differ from the loader's.
#ifndef BATCH2D_TESTS_GL_CALLS_H
#define BATCH2D_TESTS_GL_CALLS_H

#include <glad/gl.h>

// clang-format off
#define GL_CALLS(X) \
    X(void, glAttachShader, GLuint, GLuint) \
    X(void, glBindBuffer, GLenum, GLuint) \
    X(void, glBindBufferBase, GLenum, GLuint, GLuint) \
    X(void, glBindBufferRange, GLenum, GLuint, GLuint, GLintptr, GLsizeiptr) \
    X(void, glBindFramebuffer, GLenum, GLuint) \
    X(void, glBindTextureUnit, GLuint, GLuint) \
    X(void, glBindTextures, GLuint, GLsizei, const GLuint*) \
    X(void, glBindVertexArray, GLuint) \
    X(void, glBlendFunc, GLenum, GLenum) \
    X(void, glBlendFuncSeparate, GLenum, GLenum, GLenum, GLenum) \
    X(void, glBlitNamedFramebuffer, GLuint, GLuint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) \
    X(GLenum, glCheckNamedFramebufferStatus, GLuint, GLenum) \
    X(void, glClearNamedFramebufferfv, GLuint, GLenum, GLint, const GLfloat*) \
    X(void, glClearTexImage, GLuint, GLint, GLenum, GLenum, const void*) \
    X(void, glClipControl, GLenum, GLenum) \
    X(void, glCompileShader, GLuint) \
    X(void, glCreateBuffers, GLsizei, GLuint*) \
    X(void, glCreateFramebuffers, GLsizei, GLuint*) \
    X(GLuint, glCreateProgram) \
    X(GLuint, glCreateShader, GLenum) \
    X(void, glCreateTextures, GLenum, GLsizei, GLuint*) \
    X(void, glCreateVertexArrays, GLsizei, GLuint*) \
    X(void, glDebugMessageCallback, GLDEBUGPROC, const void*) \
    X(void, glDebugMessageControl, GLenum, GLenum, GLenum, GLsizei, const GLuint*, GLboolean) \
    X(void, glDeleteProgram, GLuint) \
    X(void, glDeleteShader, GLuint) \
    X(void, glDeleteTextures, GLsizei, const GLuint*) \
    X(void, glDisable, GLenum) \
    X(void, glDrawArrays, GLenum, GLint, GLsizei) \
    X(void, glEnable, GLenum) \
    X(void, glEnableVertexArrayAttrib, GLuint, GLuint) \
    X(void, glGetActiveUniformBlockiv, GLuint, GLuint, GLenum, GLint*) \
    X(GLenum, glGetError) \
    X(void, glGetFloatv, GLenum, GLfloat*) \
    X(void, glGetIntegerv, GLenum, GLint*) \
    X(void, glGetNamedFramebufferParameteriv, GLuint, GLenum, GLint*) \
    X(void, glGetProgramInfoLog, GLuint, GLsizei, GLsizei*, GLchar*) \
    X(void, glGetProgramiv, GLuint, GLenum, GLint*) \
    X(void, glGetShaderInfoLog, GLuint, GLsizei, GLsizei*, GLchar*) \
    X(void, glGetShaderiv, GLuint, GLenum, GLint*) \
    X(void, glGetTextureImage, GLuint, GLint, GLenum, GLenum, GLsizei, void*) \
    X(void, glGetTextureLevelParameteriv, GLuint, GLint, GLenum, GLint*) \
    X(GLboolean, glIsEnabled, GLenum) \
    X(GLboolean, glIsTexture, GLuint) \
    X(void, glLinkProgram, GLuint) \
    X(void, glNamedBufferStorage, GLuint, GLsizeiptr, const void*, GLbitfield) \
    X(void, glNamedBufferSubData, GLuint, GLintptr, GLsizeiptr, const void*) \
    X(void, glNamedFramebufferReadBuffer, GLuint, GLenum) \
    X(void, glNamedFramebufferTexture, GLuint, GLenum, GLuint, GLint) \
    X(void, glPixelStorei, GLenum, GLint) \
    X(void, glReadnPixels, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLsizei, void*) \
    X(void, glScissor, GLint, GLint, GLsizei, GLsizei) \
    X(void, glShaderSource, GLuint, GLsizei, const GLchar* const*, const GLint*) \
    X(void, glTextureParameteri, GLuint, GLenum, GLint) \
    X(void, glTextureStorage2D, GLuint, GLsizei, GLenum, GLsizei, GLsizei) \
    X(void, glTextureSubImage2D, GLuint, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) \
    X(void, glUseProgram, GLuint) \
    X(void, glVertexArrayAttribBinding, GLuint, GLuint, GLuint) \
    X(void, glVertexArrayAttribFormat, GLuint, GLuint, GLint, GLenum, GLboolean, GLuint) \
    X(void, glVertexArrayVertexBuffer, GLuint, GLuint, GLuint, GLintptr, GLsizei) \
    X(void, glViewport, GLint, GLint, GLsizei, GLsizei)
// clang-format on

#endif
