// Compiles the single-header modules out of line, once. The image decoder
// has a source of its own, image_decode.c, with stb_image inside it.
#define VECMATH_IMPLEMENTATION
#include "vecmath.h"

#define SLIBS_IMPLEMENTATION
#include "slibs.h"
