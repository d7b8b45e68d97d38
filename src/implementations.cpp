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

// stb_image has no public call that clears its failure reason, so this
// writes the variable that its own error helper sets.
void batch2d_image_clear_failure_reason(void) { stbi__g_failure_reason = NULL; }
