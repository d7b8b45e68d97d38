// shaders.h - GLSL files into shader objects, shader objects into programs.
//
// Every compilation, attachment, link and deletion prints one tagged line on
// standard output. Every failure is fatal: a file that cannot be read, or one
// of more than 16 MiB, exits with status 1 (sl_read_file), a compile or link
// failure prints the driver's log and exits with status -1 (255). A file that
// holds a NUL byte fails to compile with a line that says so: the GL would
// compile only the text before it.
//
// Typical use:
//   uint32_t program = load_shader_program(
//       compile_shader("a.vert", GL_VERTEX_SHADER),
//       compile_shader("a.frag", GL_FRAGMENT_SHADER), 0);
#ifndef BATCH2D_SHADERS_H
#define BATCH2D_SHADERS_H

#include <stdint.h>

// Compiles NUL-terminated GLSL text; `name` only labels the log lines.
uint32_t compile_shader_text(const char* name, const char* text, int32_t type);
// Reads the whole file at `path` and compiles it.
uint32_t compile_shader(const char* path, int32_t type);
// Links the shaders listed up to a terminating 0 into a new program, then
// deletes them (they stay attached; GL releases them with the program).
uint32_t load_shader_program(uint32_t shader, ...);

#endif
