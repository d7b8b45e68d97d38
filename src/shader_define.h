// Internal: one shader file compiled with a line of defines put after its
// first line (#version), for programs built from one file in variants (the
// textured quads' and the text's plain samplers).
#ifndef BATCH2D_SHADER_DEFINE_H
#define BATCH2D_SHADER_DEFINE_H

#include <stdint.h>

// compile_shader_text of the file at `path` with `define` (whole lines,
// each ending in '\n') inserted after its first line, under the file's name.
uint32_t compile_shader_with_define(const char* path, const char* define, int32_t type);

#endif
