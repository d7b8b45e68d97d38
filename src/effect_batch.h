// Internal: what the textured write path needs from effects.
#ifndef BATCH2D_EFFECT_BATCH_H
#define BATCH2D_EFFECT_BATCH_H

#include <batch2d/effect.h>

// The effect in use (use_effect), or NULL.
extern Effect* effect_current;
// The per-quad data set_effect_data set, written into effect vertices.
extern vec4 effect_current_data;

// Run by the textured batches' flush callback for an effect's batch, after
// the slots are bound: binds the extra textures and the uniform slice.
void effect_submit(Effect* effect);

// The textured write path, shared by quads and geometry. The batch textured
// quads go into: the effect's in use, else texture_quad_batch.
RenderBatch* texture_target(void);
// The one reserve step of textured drawing: room for n vertices (all of one
// texture) in `batch`, submitting first when they would not fit or the
// texture needs a slot past the last; *slot receives the texture's slot.
char* texture_room(RenderBatch* batch, Texture texture, uint32_t n, float* slot);
// One vertex at `out` (an effect's batch also gets the per-quad data).
void texture_put_vertex(const RenderBatch* batch, char* out, vec3 position, vec4 tint, vec2 uv,
                        float slot);

#endif
