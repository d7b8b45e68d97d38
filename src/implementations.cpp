// Compiles the single-header modules out of line, once.
#define VECMATH_IMPLEMENTATION
#include "vecmath.h"

#define SLIBS_IMPLEMENTATION
#include "slibs.h"

#include "stb_image_config.h"
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#define BATCH2D_IMAGE_DECODE_IMPLEMENTATION
#include "image_decode.h"
