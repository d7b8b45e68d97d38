// Image files read within the decoding budget and decoded, and the fallback's
// texels.
#include "image_load.h"

#include <cstdlib>

#include "image_decode.h"
#include <batch2d/slibs.h>

// clang-format off
const unsigned char fallback_image_texels[FALLBACK_IMAGE_SIDE * FALLBACK_IMAGE_SIDE * 4] = {
    0,   0, 0,   255,   255, 0, 255, 255,
    255, 0, 255, 255,   0,   0, 0,   255,
};
// clang-format on

unsigned char* read_image_file(const char* path, size_t* size, const char** reason)
{
    // A file whose bytes alone would pass the decoding budget is not read.
    return sl_read_file_bytes(path, BATCH2D_IMAGE_BUDGET, BATCH2D_IMAGE_TOO_LARGE, size, reason);
}

unsigned char* decode_image_file(const char* path, int* width, int* height, int* channels,
                                 const char** reason)
{
    size_t size = 0;
    unsigned char* bytes = read_image_file(path, &size, reason);
    if (bytes == NULL)
        return NULL;
    unsigned char* pixels = batch2d_decode_image(bytes, size, width, height, channels, reason);
    free(bytes);
    return pixels;
}
