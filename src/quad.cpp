// Coloured quads.
//
// The missing-set-up check is an assertion that must fire in every build.
#undef NDEBUG
#include "quad.h"

#include <glad/gl.h>

#include <cassert>
#include <cstddef>

#include "corner_writer.h"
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
    if (batch_needs_flush(batch, 6))
        flush_batch(batch);
    f32x4 corners[6];
    transform_quad_corners(transform_columns(transform), corners);
    const f32x4 c = {color.x, color.y, color.z, color.w};
    const size_t stride = batch->vertex_size;
    char* out = (char*)batch->vertex_ptr;
#pragma GCC unroll 6
    for (int i = 0; i < 6; i++) {
        store_position_then_vec4(out, corners[i], c); // Position, then Color
        out += stride;
    }
    batch->vertex_ptr = out;
    batch->vertex_count += 6;
}

// Flattened, like draw_quad: the transform stays in registers instead of
// going through memory to batch_draw_quad.
__attribute__((flatten)) void draw_quad_trans(mat4 transform, vec4 color)
{
    assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    batch_draw_quad(quad_batch, transform, color);
}

__attribute__((flatten)) void draw_quad(vec2 pos, vec2 size, vec4 color)
{
    // Scale first, then translate: pos is the centre, size the full extent.
    mat4 transform =
        mat4Multiply(mat4Scale(size.x, size.y, 1.0f), mat4Translate(pos.x, pos.y, 0.0f));
    draw_quad_trans(transform, color);
}
