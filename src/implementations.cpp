// Compiles the single-header modules out of line, once. The image decoder
// has a source of its own, image_decode.c, with stb_image inside it; the PNG
// writer of the screenshots is here, and the examples use it too.
#define VECMATH_IMPLEMENTATION
#include <batch2d/vecmath.h>

#define SLIBS_IMPLEMENTATION
#include <batch2d/slibs.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop
