// quad.h - solid-coloured rectangles through one global batch.
//
// Each quad is two triangles, six QuadVertex records written straight into
// `quad_batch`, which the global `flush` submits (or the drawing call itself,
// when the next quad would fill the batch). Call setup_quads once, after
// create_window, before drawing; drawing without it fails an assertion.
//
// The program comes from "assets/quad.vert" and "assets/quad.frag", read
// relative to the working directory: position at attribute location 0,
// colour at location 1, camera block at uniform binding 0.
#ifndef BATCH2D_QUAD_H
#define BATCH2D_QUAD_H

#include <batch2d/batch.h>
#include <batch2d/vecmath.h>

// One vertex of the coloured-quad batch: 28 bytes, no padding.
typedef struct QuadVertex {
    vec3 Position; // after the quad's transform
    vec4 Color;    // as given, unchanged
} QuadVertex;

// The unit square centred on the origin at z = 0, as two triangles:
// top-left, bottom-left, bottom-right, top-left, bottom-right, top-right.
// Entries 3 and 4 repeat 0 and 2.
extern const vec3 quad_vertex_positions[6];

// The transform of a quad of size.x by size.y centred on pos: the unit
// square scaled, then moved.
inline mat4 quad_transform(vec2 pos, vec2 size)
{
    return mat4Multiply(mat4Scale(size.x, size.y, 1.0f), mat4Translate(pos.x, pos.y, 0.0f));
}

// The corner of quad_corners each vertex of quad_vertex_positions is.
inline constexpr int quad_vertex_corners[6] = {0, 1, 2, 0, 2, 3};

// Vertex capacity of the library's quad batches (coloured, textured and
// glyph quads). batch_room keeps one vertex spare, so a full submission is
// the largest multiple of 6 below it.
inline constexpr uint32_t QUAD_BATCH_VERTICES = 2500;
inline constexpr uint32_t QUAD_SUBMISSION_VERTICES = (QUAD_BATCH_VERTICES - 1) / 6 * 6;
// A software rasteriser (Mesa's llvmpipe in a window without depth and
// stencil buffers) sets an axis-aligned quad up as one rectangle, with no
// edge tests, only when both its triangles reach it in the same piece of a
// draw. It cuts a non-indexed triangle list into pieces of up to 4,092
// vertices, and indexed draws into far shorter ones that split most quads.
// So quads stay six vertices each, non-indexed, and a submission is whole
// quads within one piece.
static_assert(QUAD_SUBMISSION_VERTICES % 6 == 0 && QUAD_SUBMISSION_VERTICES <= 4092,
              "a full submission must be whole quads within one piece of the rasteriser's draw");

// The four corners of the unit square under `transform`: entries 0, 1, 2
// and 5 of quad_vertex_positions. A quad's six vertices are these, corner
// quad_vertex_corners[i] for vertex i: bit for bit what transforming all
// six entries gives, with four transforms.
inline void quad_corners(mat4 transform, vec3 out[4])
{
    out[0] = vec3Transform(quad_vertex_positions[0], transform);
    out[1] = vec3Transform(quad_vertex_positions[1], transform);
    out[2] = vec3Transform(quad_vertex_positions[2], transform);
    out[3] = vec3Transform(quad_vertex_positions[5], transform);
}

// The batch of draw_quad and draw_quad_trans; NULL until setup_quads.
extern RenderBatch* quad_batch;

// Creates the coloured-quad batch and stores it in quad_batch.
void setup_quads(void);
// Creates and configures a coloured-quad batch (28-byte vertices, 2500 of them).
RenderBatch* create_quad_batch(void);
// A quad of size.x by size.y centred on pos, at z = 0.
void draw_quad(vec2 pos, vec2 size, vec4 color);
// The unit square under `transform`.
void draw_quad_trans(mat4 transform, vec4 color);
// The unit square under `transform`, into a batch laid out like quad_batch.
void batch_draw_quad(RenderBatch* batch, mat4 transform, vec4 color);

#endif
