// Internal: the check that GL entry points are loaded before a call uses them.
//
// Until create_window has run gladLoadGL, every GL entry point is a null
// pointer, and the first GL call would jump through it. A macro rather than
// a function, so the assertion report names the library call that was made
// too early.
#ifndef BATCH2D_GL_LOADED_H
#define BATCH2D_GL_LOADED_H

#include <glad/gl.h>

#include "always_assert.h"

#define assert_gl_loaded() always_assert(GLAD_GL_VERSION_1_0 && "was create_window() called?")

#endif
