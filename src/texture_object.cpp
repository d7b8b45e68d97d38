// The library's own texture objects (texture_object.h).
#include "texture_object.h"

GLint max_texture_size(void)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return limit;
}

bool texture_fits(int width, int height, GLint* limit)
{
    *limit = max_texture_size();
    // The limit itself fits: at 4096, 4096x1 passes and 4097x1 does not. Zero and negative sizes
    // pass too.
    return width <= *limit && height <= *limit;
}

bool make_texture_storage(GLuint name, GLenum format, GLint filter, int width, int height,
                          bool checked)
{
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, filter);
    // Magnification accepts only GL_NEAREST or GL_LINEAR, so filter cannot be a mipmap mode.
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, filter);
    // Immutable storage is allocated once per texture, so name must not have any yet.
    glTextureStorage2D(name, 1, format, width, height);
    if (!checked)
        return true;
    // Starting at 0 makes a query that writes nothing count as failed storage.
    GLint stored_width = 0;
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_WIDTH, &stored_width);
    return stored_width != 0;
}
