// Texture objects: images decoded into GL textures, their sizes and filters,
// and the fallback.
#include <batch2d/textures.h>

#include <glad/gl.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "always_assert.h"
#include "gl_loaded.h"
#include "log.h"
#include "image_decode.h"
#include "image_load.h"
#include "pixel_store.h"
#include <batch2d/slibs.h>
#include "texture_object.h"
#include "texture_sizes.h"

// Width and height of every texture load_texture made, or texture_size
// asked the GL for, indexed by its name, so drawing a region needs no GL
// query; (0, 0) where none was recorded.
typedef struct TextureSizes {
    vec2* data;
    size_t size;
    size_t capacity;
} TextureSizes;

static TextureSizes texture_sizes = {NULL, 0, 0};

void record_texture_size(uint32_t name, int width, int height)
{
    while (texture_sizes.size <= name)
        sl_append(&texture_sizes, vec2{0.0f, 0.0f});
    texture_sizes.data[name] = vec2{(float)width, (float)height};
}

vec2 texture_size(Texture texture)
{
    if (texture < texture_sizes.size && texture_sizes.data[texture].x != 0.0f)
        return texture_sizes.data[texture];
    // A texture the caller made with GL: its level 0, asked once and kept.
    // glIsTexture first, so a name that is no texture makes no GL error;
    // before the GL is loaded no name is a texture.
    if (texture == 0 || !GLAD_GL_VERSION_1_0 || glIsTexture(texture) != GL_TRUE)
        return vec2{0.0f, 0.0f};
    GLint width = 0;
    GLint height = 0;
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return vec2{0.0f, 0.0f}; // no storage yet: asked again next time
    record_texture_size(texture, width, height);
    return texture_sizes.data[texture];
}

void set_texture_filter(Texture texture, TextureFilter filter)
{
    always_assert((filter == TEXTURE_FILTER_LINEAR || filter == TEXTURE_FILTER_NEAREST) &&
                  "filter is not a TextureFilter");
    assert_gl_loaded();
    const GLint value = filter == TEXTURE_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, value);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, value);
}

// Uploads width x height RGBA8 pixels, rows tightly packed, into level 0,
// whatever unpack state the caller left.
static void upload_rgba(GLuint name, int width, int height, const unsigned char* pixels)
{
    // RGBA8 rows are a multiple of 4 bytes: the GL's default alignment holds.
    const PixelStore store = pixel_store_begin(PIXEL_UNPACK, 4);
    glTextureSubImage2D(name, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    pixel_store_end(&store);
}

// Fills texture `name` from encoded image bytes, or with the fallback when
// reason is already set or the bytes cannot become a texture, and prints the
// line with label where the path stands.
static void texture_from_bytes(GLuint name, const unsigned char* bytes, size_t size,
                               const char* label, const char* reason)
{
    int width = 2;
    int height = 2;
    int channels = 0;
    unsigned char* pixels = NULL;
    if (reason == NULL)
        pixels = batch2d_decode_image(bytes, size, &width, &height, &channels, &reason);

    if (pixels != NULL) {
        // An image the GL cannot hold would get no storage and still be
        // reported as loaded: give it the fallback instead.
        GLint max_size = 0;
        if (!texture_fits(width, height, &max_size)) {
            batch2d_free_image(pixels);
            pixels = NULL;
            reason = "Image larger than GL_MAX_TEXTURE_SIZE";
        }
    }

    if (pixels != NULL && !make_texture_storage(name, GL_RGBA8, GL_LINEAR, width, height, true)) {
        // Without storage the texture is still mutable: the fallback's fits.
        batch2d_free_image(pixels);
        pixels = NULL;
        reason = "The GL could not allocate the texture's storage";
    }

    if (pixels != NULL) {
        record_texture_size(name, width, height);
        upload_rgba(name, width, height, pixels);
        batch2d_free_image(pixels);
        log_line(stdout, "[Texture %d, %s] Loaded successfully (%dx%d, %d channels)", (int)name,
                 label, width, height, channels);
    } else {
        make_texture_storage(name, GL_RGBA8, GL_NEAREST, FALLBACK_IMAGE_SIDE, FALLBACK_IMAGE_SIDE,
                             false);
        record_texture_size(name, FALLBACK_IMAGE_SIDE, FALLBACK_IMAGE_SIDE);
        upload_rgba(name, FALLBACK_IMAGE_SIDE, FALLBACK_IMAGE_SIDE, fallback_image_texels);
        log_line(stdout, "[Texture %d, %s] Failed to load image data: %s", (int)name, label,
                 reason);
    }
}

Texture load_texture(const char* path)
{
    assert_gl_loaded();
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    const char* reason = NULL;
    size_t size = 0;
    unsigned char* bytes = read_image_file(path, &size, &reason);
    texture_from_bytes(name, bytes, size, path, reason);
    free(bytes);
    return name;
}

Texture load_texture_from_memory(const unsigned char* bytes, size_t size, const char* label)
{
    assert_gl_loaded();
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    const char* reason = NULL;
    if (bytes == NULL)
        reason = "No image data (null pointer)";
    else if (size == 0)
        reason = "No image data (0 bytes)";
    texture_from_bytes(name, bytes, size, label != NULL ? label : "(null)", reason);
    return name;
}
