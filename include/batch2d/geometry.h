// geometry.h - textured triangles of the game's own, and nine-slice panels.
//
// Both draw through the textured batch, or the batch of the effect in use
// (use_effect), with its slots and its one reserve step: they share
// submissions with textured quads and keep call order with them. A mesh
// larger than the batch is split between whole triangles, as shapes are.
// Call setup_textures first (setup_quads for draw_geometry with texture 0);
// drawing without it fails an assertion.
//
// What draws nothing: a triangle with an index outside 0 to
// vertex_count - 1 or a position that is not finite draws nothing of that
// triangle (the others are drawn); the corners past the last whole
// triangle (a count that is not a multiple of 3) draw nothing; NULL
// vertices or a count <= 0 draw nothing at all. Texture coordinates and
// colours are taken as given.
#ifndef BATCH2D_GEOMETRY_H
#define BATCH2D_GEOMETRY_H

#include <batch2d/textures.h>
#include <batch2d/vecmath.h>

// One corner of a triangle: uv in texels of the texture, y down from its
// first row as regions are; colour multiplies the texel.
typedef struct GeometryVertex {
    vec2 position;
    vec2 uv;
    vec4 colour;
} GeometryVertex;

// Triangles of `vertices`, corner by corner from `indices` (index_count of
// them), or the vertices in threes when indices is NULL (index_count is
// then not read). With texture 0 the triangles are coloured only and go
// through the coloured batch (uv unused), under no effect.
void draw_geometry(Texture texture, const GeometryVertex* vertices, int vertex_count,
                   const int* indices, int index_count);
// A panel of size.x by size.y centred on pos, from `region` of the texture
// (x, y, width, height in texels, as draw_texture_region's). Its borders
// (left, top, right, bottom, in texels) keep their size in the panel while
// the middle stretches; when the panel is smaller than two borders across
// (or down) those two shrink in proportion and the middle vanishes. Nine
// quads in one reserve step, so never split across submissions. A size or
// position that is not finite, or a size <= 0, draws nothing.
void draw_nine_slice(Texture texture, vec4 region, vec4 borders, vec2 pos, vec2 size, vec4 tint);

#endif
