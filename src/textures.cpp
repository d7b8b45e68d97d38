// Texture loading and textured quads.
#include "textures.h"

#include <glad/gl.h>

#include <cstddef>
#include <cstdio>

#include "stb_image_config.h"
#include <stb/stb_image.h>

#include "always_assert.h"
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

static void set_parameters(GLuint name, GLint filter)
{
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, filter);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, filter);
}

uint32_t load_texture(const char* path)
{
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);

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
    const char* reason = NULL;
    unsigned char* pixels = NULL;
    FILE* file = sl_open_regular_file(path, &reason);
    if (file != NULL) {
        batch2d_image_clear_failure_reason();
        pixels = stbi_load_from_file(file, &width, &height, &channels, 4);
        fclose(file);
        // The decoder fails without a reason only when an allocation fails.
        if (pixels == NULL && stbi_failure_reason() == NULL)
            reason = "Out of memory";
    }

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
        glTextureStorage2D(name, 1, GL_RGBA8, width, height);
        glTextureSubImage2D(name, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        stbi_image_free(pixels);
        printf("[Texture %d, %s] Loaded successfully (%dx%d, %d channels)\n", (int)name, path,
               width, height, channels);
    } else {
        set_parameters(name, GL_NEAREST);
        glTextureStorage2D(name, 1, GL_RGBA8, 2, 2);
        glTextureSubImage2D(name, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, default_texture);
        if (reason == NULL)
            reason = stbi_failure_reason();
        printf("[Texture %d, %s] Failed to load image data: %s\n", (int)name, path, reason);
    }
    return name;
}

void texture_flush_callback(RenderBatch* batch)
{
    ((TextureQuadBatchData*)batch->data)->texture_index = 0.0f;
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
    // The shader's sampler array has 32 elements.
    if (max_textures > 32)
        max_textures = 32;
}

// One textured quad with the given texture coordinate per vertex: the path
// of every textured drawing call.
static void write_texture_quad(RenderBatch* batch, Texture texture, mat4 transform, vec4 color,
                               const vec2 texcoords[6])
{
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    // At most one submission per call: vertex space first, then slots.
    if (batch_needs_flush(batch, 6))
        flush_batch(batch);
    else if (batch_data->texture_index >= (float)max_textures)
        flush_batch(batch);

    uint32_t tex_id = (uint32_t)batch_data->texture_index;
    batch_data->texture_index += 1.0f;
    glBindTextureUnit(tex_id, texture);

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
