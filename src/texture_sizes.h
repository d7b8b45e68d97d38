// Internal: the texture sizes texture_size reports, for textures that other
// modules make (render targets) beside the ones load_texture makes.
#ifndef BATCH2D_TEXTURE_SIZES_H
#define BATCH2D_TEXTURE_SIZES_H

#include <stdint.h>

// Records width x height as the size of texture `name`.
void record_texture_size(uint32_t name, int width, int height);

#endif
