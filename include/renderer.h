// renderer.h - the one draw call of the system.
#ifndef BATCH2D_RENDERER_H
#define BATCH2D_RENDERER_H

#include <stdint.h>

// Draws the first `count` vertices of the vertex array as triangles and
// leaves no vertex array bound.
void renderer_draw(uint32_t vao, int count);

#endif
