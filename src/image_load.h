// Internal: image files as every module that turns them into texels reads
// them (texture objects, atlases), and the fallback that stands in for an
// image that cannot be read.
//
// A file is read whole only if its bytes alone stay within the decoding
// budget, then decoded by image_decode.h's decoder: the same budget,
// formats and reasons wherever an image comes from.
#ifndef BATCH2D_IMAGE_LOAD_H
#define BATCH2D_IMAGE_LOAD_H

#include <stddef.h>

// Side of the fallback checkerboard, in texels.
enum { FALLBACK_IMAGE_SIDE = 2 };
// Its RGBA8 texels, rows from the top: opaque black at the top-left, then
// magenta, alternating.
extern const unsigned char fallback_image_texels[FALLBACK_IMAGE_SIDE * FALLBACK_IMAGE_SIDE * 4];

// The bytes of the file at path (the caller frees them), or NULL with
// *reason set; a file larger than the decoding budget is not read.
unsigned char* read_image_file(const char* path, size_t* size, const char** reason);

// The image file at path as rows of 8-bit RGBA from the top (free them with
// batch2d_free_image), or NULL with *reason set. *channels is the file's own
// channel count.
unsigned char* decode_image_file(const char* path, int* width, int* height, int* channels,
                                 const char** reason);

#endif
