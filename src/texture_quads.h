// Internal: what the textured-quad module shares with the rest of the
// library and its tests.
#ifndef BATCH2D_TEXTURE_QUADS_INTERNAL_H
#define BATCH2D_TEXTURE_QUADS_INTERNAL_H

#include <batch2d/textures.h>

// Texture coordinate of each vertex of quad_vertex_positions: the corner
// plus 0.5, so the image's first row lies along the edge of lower y.
extern const vec2 texture_quad_texcoords[6];

// The texture of the render target bound for drawing, 0 while none is:
// set by begin_render_target and end_render_target. A textured quad of it
// would sample the texels its own draw writes.
extern Texture texture_quads_target_texture;

// The batch the drawing calls' textured quads and geometry go into instead
// of texture_quad_batch (the effect in use's), NULL for none; and the data
// written into the vertices of batches with per_quad_data. Both set by the
// effects module, above this one.
extern RenderBatch* texture_quads_effect_batch;
extern vec4 texture_quads_data;

// The textured write path, shared by quads, geometry and panels. The batch
// the drawing calls go into: texture_quads_effect_batch, else
// texture_quad_batch.
RenderBatch* texture_target(void);
// The one reserve step of textured drawing: room for n vertices (all of one
// texture) in `batch`, submitting first when they would not fit or the
// texture needs a slot past the last; *slot receives the texture's slot.
char* texture_room(RenderBatch* batch, Texture texture, uint32_t n, float* slot);
// Records a tint written into the open submission of `batch`, after its
// texture_room: the first that is not (1, 1, 1, 1) moves the submission to
// the programs with the tint's multiply.
void texture_note_tint(RenderBatch* batch, vec4 tint);
// One vertex at `out` (with texture_quads_data where the batch has per-quad data).
void texture_put_vertex(const RenderBatch* batch, char* out, vec3 position, vec4 tint, vec2 uv,
                        float slot);

#endif
