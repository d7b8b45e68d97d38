// Internal: the library's own texture objects (images, font atlases, render
// targets) made one way: clamped at the edges, one filter both ways, one
// level of immutable storage, within the GL's size limit.
#ifndef BATCH2D_TEXTURE_OBJECT_H
#define BATCH2D_TEXTURE_OBJECT_H

#include <glad/gl.h>

// The largest side the GL takes for a texture (GL_MAX_TEXTURE_SIZE).
GLint max_texture_size(void);

// Whether a width x height texture is within GL_MAX_TEXTURE_SIZE, which
// *limit receives.
bool texture_fits(int width, int height, GLint* limit);

// Sets clamp-to-edge wrapping and `filter` for minification and
// magnification on texture `name`, then allocates its one level of `format`.
// With `checked`, asks the GL whether the level got its storage (a GL out of
// memory leaves it without, and mutable: 0 wide) and returns false if not;
// unchecked, returns true.
bool make_texture_storage(GLuint name, GLenum format, GLint filter, int width, int height,
                          bool checked);

#endif
