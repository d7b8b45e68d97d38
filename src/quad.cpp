// Coloured quads.
#include <batch2d/quad.h>

#include <glad/gl.h>

#include <cstddef>

#include "always_assert.h"

// Writes coloured quads into a render batch, six vertices each. draw_quad turns a position and
// size into a transform, draw_quad_trans passes it on with the shared quad_batch, and
// batch_draw_quad fills the vertices of whichever batch it is given. setup_quads must run before
// anything draws through the shared batch.
static_assert(sizeof(QuadVertex) == 28, "QuadVertex is uploaded as it lies");
static_assert(offsetof(QuadVertex, Color) == sizeof(vec3), "the colour follows the position");

RenderBatch* quad_batch = NULL;

RenderBatch* create_quad_batch(void)
{
    // Components per attribute: 3 + 4 floats make the 28 bytes asserted above, so the two must
    // change together.
    static const int attribs[] = {3, 4}; // Position, Color
    return create_primitive_batch(sizeof(QuadVertex), QUAD_BATCH_VERTICES, "assets/quad.vert",
                                  "assets/quad.frag", attribs, 2);
}

void setup_quads(void) { quad_batch = create_quad_batch(); }

void batch_draw_quad(RenderBatch* batch, mat4 transform, vec4 color)
{
    always_assert(batch->max_vertices >= 6 &&
                  "batch has room for fewer than the 6 vertices of a quad");
    always_assert(batch->vertex_size >= sizeof(QuadVertex) &&
                  "batch's vertices are smaller than a QuadVertex");
    // Each corner is transformed once, then picked by index for the six vertices.
    vec3 corners[4];
    quad_corners(transform, corners);
    char* out = (char*)batch_reserve(batch, 6);
    // Stepping by the batch's own vertex size allows larger vertices that begin with a QuadVertex;
    // their remaining bytes are not written here.
    const size_t stride = batch->vertex_size;
    for (int i = 0; i < 6; i++) {
        QuadVertex* vertex = (QuadVertex*)(out + (size_t)i * stride);
        vertex->Position = corners[quad_vertex_corners[i]];
        vertex->Color = color;
    }
}

void draw_quad_trans(mat4 transform, vec4 color)
{
    always_assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    batch_draw_quad(quad_batch, transform, color);
}

// Flattened: the write path inlined whole, so the constant parts of the
// matrix built from pos and size fold into the corner transforms.
[[gnu::flatten]] void draw_quad(vec2 pos, vec2 size, vec4 color)
{
    draw_quad_trans(quad_transform(pos, size), color);
}
