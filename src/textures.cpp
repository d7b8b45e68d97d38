// Texture loading and textured quads.
#include "textures.h"

#include <glad/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "stb_image_config.h"
#include <stb/stb_image.h>

#include "always_assert.h"
#include "gl_loaded.h"
#include "image_decode.h"
#include "quad.h"
#include "shaders.h"
#include "slibs.h"

static_assert(sizeof(TextureQuadVertex) == 40, "TextureQuadVertex is uploaded as it lies");
static_assert(offsetof(TextureQuadVertex, Tint) == sizeof(vec3), "the tint follows the position");

RenderBatch* texture_quad_batch = NULL;
int max_textures = 0;

// Texture coordinate of each corner of quad_vertex_positions: the corner
// plus 0.5, so the image's first row lies along the edge of lower y.
// clang-format off
vec2 texture_quad_texcoords[6] = {
    {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f},
    {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
};
// clang-format on

// Width and height of every texture load_texture made, indexed by its name,
// so drawing a region needs no GL query; (0, 0) where none was recorded.
typedef struct TextureSizes {
    vec2* data;
    size_t size;
    size_t capacity;
} TextureSizes;

static TextureSizes texture_sizes = {NULL, 0, 0};

// Allocates the texture's single RGBA8 level and records its size.
static void allocate_storage(GLuint name, int width, int height)
{
    glTextureStorage2D(name, 1, GL_RGBA8, width, height);
    while (texture_sizes.size <= name)
        sl_append(&texture_sizes, vec2{0.0f, 0.0f});
    texture_sizes.data[name] = vec2{(float)width, (float)height};
}

vec2 texture_size(Texture texture)
{
    if (texture < texture_sizes.size)
        return texture_sizes.data[texture];
    return vec2{0.0f, 0.0f};
}

void set_texture_filter(Texture texture, TextureFilter filter)
{
    always_assert((filter == TEXTURE_FILTER_LINEAR || filter == TEXTURE_FILTER_NEAREST) &&
                  "filter is not a TextureFilter");
    const GLint value = filter == TEXTURE_FILTER_NEAREST ? GL_NEAREST : GL_LINEAR;
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, value);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, value);
}

static void set_parameters(GLuint name, GLint filter)
{
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, filter);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, filter);
}

// Fills texture `name` from encoded image bytes, or with the fallback when
// reason is already set or the bytes cannot become a texture, and prints the
// line with label where the path stands.
static void texture_from_bytes(GLuint name, const unsigned char* bytes, size_t size,
                               const char* label, const char* reason)
{
    // 2x2 opaque black and magenta, black at the top-left texel.
    // clang-format off
    unsigned char default_texture[16] = {
        0,   0, 0,   255,   255, 0, 255, 255,
        255, 0, 255, 255,   0,   0, 0,   255,
    };
    // clang-format on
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
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
        if (width > max_size || height > max_size) {
            stbi_image_free(pixels);
            pixels = NULL;
            reason = "Image larger than GL_MAX_TEXTURE_SIZE";
        }
    }

    if (pixels != NULL) {
        set_parameters(name, GL_LINEAR);
        allocate_storage(name, width, height);
        // A GL out of memory leaves the texture without storage (and
        // mutable): level 0 then reads back 0 wide.
        GLint stored_width = 0;
        glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_WIDTH, &stored_width);
        if (stored_width == 0) {
            stbi_image_free(pixels);
            pixels = NULL;
            reason = "The GL could not allocate the texture's storage";
        }
    }

    if (pixels != NULL) {
        glTextureSubImage2D(name, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        stbi_image_free(pixels);
        printf("[Texture %d, %s] Loaded successfully (%dx%d, %d channels)\n", (int)name, label,
               width, height, channels);
    } else {
        set_parameters(name, GL_NEAREST);
        allocate_storage(name, 2, 2);
        glTextureSubImage2D(name, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, default_texture);
        printf("[Texture %d, %s] Failed to load image data: %s\n", (int)name, label, reason);
    }
}

uint32_t load_texture(const char* path)
{
    assert_gl_loaded();
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    const char* reason = NULL;
    size_t size = 0;
    // A file whose bytes alone would pass the decoding budget is not read.
    unsigned char* bytes =
        sl_read_file_bytes(path, BATCH2D_IMAGE_BUDGET, BATCH2D_IMAGE_TOO_LARGE, &size, &reason);
    texture_from_bytes(name, bytes, size, path, reason);
    free(bytes);
    return name;
}

uint32_t load_texture_from_memory(const unsigned char* bytes, size_t size, const char* label)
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

void texture_flush_callback(RenderBatch* batch)
{
    // Units belong to the context, and other batches may have rebound them
    // since these quads were written: bind them now, just before the draw.
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    const uint32_t taken = (uint32_t)batch_data->texture_index;
    for (uint32_t slot = 0; slot < taken; slot++)
        glBindTextureUnit(slot, batch_data->slot_textures[slot]);
    batch_data->texture_index = 0.0f;
}

RenderBatch* create_texture_quad_batch(void)
{
    RenderBatch* batch = create_batch(sizeof(TextureQuadVertex), 2500);
    uint32_t fragment = compile_shader("assets/texture.frag", GL_FRAGMENT_SHADER);
    uint32_t vertex = compile_shader("assets/texture.vert", GL_VERTEX_SHADER);
    batch->shader = load_shader_program(vertex, fragment, 0);
    batch->data = sl_calloc(1, sizeof(TextureQuadBatchData));
    batch->flush_callback = texture_flush_callback;
    batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), 3});
    batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), 4});
    batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), 2});
    batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), 1});
    batch_bind_attribs(batch);
    return batch;
}

void setup_textures(void)
{
    texture_quad_batch = create_texture_quad_batch();
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &max_textures);
    if (max_textures > MAX_TEXTURE_SLOTS)
        max_textures = MAX_TEXTURE_SLOTS;
}

// One textured quad with the given texture coordinate per vertex: the path
// of every textured drawing call.
static void write_texture_quad(RenderBatch* batch, Texture texture, mat4 transform, vec4 color,
                               const vec2 texcoords[6])
{
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    always_assert(batch_data != NULL &&
                  "batch has no textured-quad data, was it made by create_texture_quad_batch()?");
    always_assert(batch->max_vertices >= 6 &&
                  "batch has room for fewer than the 6 vertices of a quad");
    always_assert(batch->vertex_size >= sizeof(TextureQuadVertex) &&
                  "batch's vertices are smaller than a TextureQuadVertex");
    // Beyond the sampler array a slot would name a unit the shader never reads.
    always_assert(max_textures <= MAX_TEXTURE_SLOTS &&
                  "max_textures exceeds the shader's 32 samplers");
    // At most one submission per call: vertex space first, then slots.
    if (batch_needs_flush(batch, 6))
        flush_batch(batch);
    else if (batch_data->texture_index >= (float)max_textures)
        flush_batch(batch);

    // Only remembered here: the submission binds the slots.
    uint32_t tex_id = (uint32_t)batch_data->texture_index;
    batch_data->texture_index += 1.0f;
    batch_data->slot_textures[tex_id] = texture;

    char* out = (char*)batch->vertex_ptr;
    for (int i = 0; i < 6; i++) {
        TextureQuadVertex* vertex = (TextureQuadVertex*)out;
        vertex->Position = vec3Transform(quad_vertex_positions[i], transform);
        vertex->Tint = color;
        vertex->TexCoord = texcoords[i];
        vertex->TexID = (float)tex_id;
        out += batch->vertex_size;
    }
    batch->vertex_ptr = out;
    batch->vertex_count += 6;
}

void batch_draw_texture(RenderBatch* batch, Texture texture, mat4 transform, vec4 color)
{
    write_texture_quad(batch, texture, transform, color, texture_quad_texcoords);
}

void draw_texture_trans(Texture id, mat4 transform, vec4 tint)
{
    always_assert(texture_quad_batch != NULL &&
                  "texture_quad_batch is null, was setup_textures() called?");
    batch_draw_texture(texture_quad_batch, id, transform, tint);
}

void draw_texture(Texture id, vec2 pos, vec2 size, vec4 tint)
{
    mat4 transform =
        mat4Multiply(mat4Scale(size.x, size.y, 1.0f), mat4Translate(pos.x, pos.y, 0.0f));
    draw_texture_trans(id, transform, tint);
}

// The six texture coordinates of a region in texels, laid out as
// texture_quad_texcoords: its 0s become the region's first column and row,
// its 1s the ends. Dividing (not multiplying by a reciprocal) makes the
// whole image exactly 0 and 1, the coordinates draw_texture writes.
static void region_texcoords(Texture texture, vec4 region, vec2 out[6])
{
    const vec2 size = texture_size(texture);
    float u0 = region.x / size.x;
    float u1 = (region.x + fabsf(region.z)) / size.x;
    float v0 = region.y / size.y;
    float v1 = (region.y + fabsf(region.w)) / size.y;
    // A negative extent shows the same rectangle mirrored.
    if (region.z < 0.0f) {
        const float t = u0;
        u0 = u1;
        u1 = t;
    }
    if (region.w < 0.0f) {
        const float t = v0;
        v0 = v1;
        v1 = t;
    }
    out[0] = vec2{u0, v1};
    out[1] = vec2{u0, v0};
    out[2] = vec2{u1, v0};
    out[3] = vec2{u0, v1};
    out[4] = vec2{u1, v0};
    out[5] = vec2{u1, v1};
}

void draw_texture_region_trans(Texture id, vec4 region, mat4 transform, vec4 tint)
{
    always_assert(texture_quad_batch != NULL &&
                  "texture_quad_batch is null, was setup_textures() called?");
    vec2 texcoords[6];
    region_texcoords(id, region, texcoords);
    write_texture_quad(texture_quad_batch, id, transform, tint, texcoords);
}

void draw_texture_region(Texture id, vec4 region, vec2 pos, vec2 size, vec4 tint)
{
    mat4 transform =
        mat4Multiply(mat4Scale(size.x, size.y, 1.0f), mat4Translate(pos.x, pos.y, 0.0f));
    draw_texture_region_trans(id, region, transform, tint);
}
