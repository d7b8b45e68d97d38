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

#endif
