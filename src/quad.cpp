// Coloured quads.
#include "quad.h"

#include <glad/gl.h>

#include <cstddef>

#include "always_assert.h"
#include "shaders.h"

static_assert(sizeof(QuadVertex) == 28, "QuadVertex is uploaded as it lies");
static_assert(offsetof(QuadVertex, Color) == sizeof(vec3), "the colour follows the position");

vec3 quad_vertex_positions[6] = {
    {-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},
    {-0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},  {0.5f, 0.5f, 0.0f},
};

RenderBatch* quad_batch = NULL;

RenderBatch* create_quad_batch(void)
{
    RenderBatch* batch = create_batch(sizeof(QuadVertex), 2500);
    uint32_t fragment = compile_shader("assets/quad.frag", GL_FRAGMENT_SHADER);
    uint32_t vertex = compile_shader("assets/quad.vert", GL_VERTEX_SHADER);
    batch->shader = load_shader_program(vertex, fragment, 0);
    batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), 3});
    batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), 4});
    batch_bind_attribs(batch);
    return batch;
}

void setup_quads(void) { quad_batch = create_quad_batch(); }

void batch_draw_quad(RenderBatch* batch, mat4 transform, vec4 color)
{
    always_assert(batch->max_vertices >= 6 &&
                  "batch has room for fewer than the 6 vertices of a quad");
    always_assert(batch->vertex_size >= sizeof(QuadVertex) &&
                  "batch's vertices are smaller than a QuadVertex");
    if (batch_needs_flush(batch, 6))
        flush_batch(batch);
    char* out = (char*)batch->vertex_ptr;
    for (int i = 0; i < 6; i++) {
        QuadVertex* vertex = (QuadVertex*)out;
        vertex->Position = vec3Transform(quad_vertex_positions[i], transform);
        vertex->Color = color;
        out += batch->vertex_size;
    }
    batch->vertex_ptr = out;
    batch->vertex_count += 6;
}

void draw_quad_trans(mat4 transform, vec4 color)
{
    always_assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    batch_draw_quad(quad_batch, transform, color);
}

void draw_quad(vec2 pos, vec2 size, vec4 color)
{
    // Scale first, then translate: pos is the centre, size the full extent.
    mat4 transform =
        mat4Multiply(mat4Scale(size.x, size.y, 1.0f), mat4Translate(pos.x, pos.y, 0.0f));
    draw_quad_trans(transform, color);
}
