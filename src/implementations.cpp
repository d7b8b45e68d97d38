// Compiles the single-header modules out of line, once. The image decoder
// has a source of its own, image_decode.c, with stb_image inside it; the PNG
// writer of the read-backs is here, private to this file (png_encode.h).
#define SLIBS_IMPLEMENTATION
#include <batch2d/slibs.h>

#include "png_encode.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

bool encode_png(PngWrite* write, void* context, int width, int height, const unsigned char* rgba)
{
    return stbi_write_png_to_func(write, context, width, height, 4, rgba, width * 4) != 0;
}
