// Internal: shader text with a line of defines put after its first line
// (#version), for programs built from one file in variants (the textured
// quads', the text's and the effects'), and the compile step that effects
// may let fail.
#ifndef BATCH2D_SHADER_DEFINE_H
#define BATCH2D_SHADER_DEFINE_H

#include <stdint.h>

#include <batch2d/slibs.h>

// Largest driver log a failed compile prints.
enum { SHADER_LOG_MAX = 8192 };

// compile_shader_text's compile and lines, its driver log cut at log_size
// bytes (at most SHADER_LOG_MAX); a failure ends the process when
// `fatal_failure`, else deletes the shader and returns 0.
uint32_t compile_shader_checked(const char* name, const char* text, int32_t type,
                                bool fatal_failure, int log_size);
// Appends `text` to *out with `define` (whole lines) after its first line;
// a text without a newline gets one before them. Not NUL-terminated.
void shader_text_with_define(const sl_string& text, const char* define, sl_string* out);

// compile_shader_text of the file at `path` with `define` (whole lines,
// each ending in '\n') inserted after its first line, under the file's name.
uint32_t compile_shader_with_define(const char* path, const char* define, int32_t type);

#endif
