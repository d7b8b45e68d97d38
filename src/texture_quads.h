// Internal: what the textured-quad module shares with the rest of the
// library and its tests.
#ifndef BATCH2D_TEXTURE_QUADS_INTERNAL_H
#define BATCH2D_TEXTURE_QUADS_INTERNAL_H

#include <batch2d/textures.h>

// Texture coordinate of each vertex of quad_vertex_positions: the corner
// plus 0.5, so the image's first row lies along the edge of lower y.
extern const vec2 texture_quad_texcoords[6];

#endif
