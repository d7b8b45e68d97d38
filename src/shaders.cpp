// Shader compilation and program linking, with their log lines.
#include <batch2d/shaders.h>

#include <glad/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gl_loaded.h"
#include "log.h"
#include "shader_define.h"
#include <batch2d/slibs.h>

enum { INFO_LOG_SIZE = 512 };

// Larger shader files are refused unread: no real shader comes near this,
// and a file of gigabytes would otherwise be read for tens of seconds.
static const size_t max_shader_file_size = (size_t)16 * 1024 * 1024;

typedef struct ShaderList {
    uint32_t* data;
    size_t size;
    size_t capacity;
} ShaderList;

uint32_t compile_shader_checked(const char* name, const char* text, int32_t type,
                                bool fatal_failure, int log_size)
{
    uint32_t id = glCreateShader((GLenum)type);
    glShaderSource(id, 1, &text, NULL);
    glCompileShader(id);

    int success = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &success);
    if (!success) {
        char log[SHADER_LOG_MAX];
        glGetShaderInfoLog(id, log_size < SHADER_LOG_MAX ? log_size : SHADER_LOG_MAX, NULL, log);
        if (fatal_failure)
            fatal(stdout, -1, "[Shader %d, %s] Failed to compile: %s", (int)id, name, log);
        log_line(stdout, "[Shader %d, %s] Failed to compile: %s", (int)id, name, log);
        glDeleteShader(id);
        return 0;
    }
    log_line(stdout, "[Shader %d, %s] Compiled successfully", (int)id, name);
    return id;
}

uint32_t compile_shader_text(const char* name, const char* text, int32_t type)
{
    assert_gl_loaded();
    return compile_shader_checked(name, text, type, true, INFO_LOG_SIZE);
}

uint32_t compile_shader(const char* path, int32_t type)
{
    sl_string text = {NULL, 0, 0};
    sl_read_file_at_most(path, &text, max_shader_file_size);
    // After the read, so that a missing file is reported as such first.
    assert_gl_loaded();
    // The GL would take the text only up to the first NUL and compile that.
    const char* nul = text.size > 0 ? (const char*)memchr(text.data, '\0', text.size) : NULL;
    if (nul != NULL) {
        // A shader object is made only so that this line names a real
        // shader, like every other compile line: nothing is compiled.
        uint32_t id = glCreateShader((GLenum)type);
        fatal(stdout, -1,
              "[Shader %d, %s] Failed to compile: the file holds a NUL byte at offset %zu", (int)id,
              path, (size_t)(nul - text.data));
    }
    // NUL-terminate for GL, but let size count the text alone.
    sl_append(&text, '\0');
    text.size -= 1;
    uint32_t id = compile_shader_text(path, text.data, type);
    free(text.data);
    return id;
}

uint32_t load_shader_program(uint32_t shader, ...)
{
    ShaderList shaders = {NULL, 0, 0};
    va_list args;
    va_start(args, shader);
    for (uint32_t current = shader; current != 0; current = va_arg(args, uint32_t))
        sl_append(&shaders, current);
    va_end(args);

    assert_gl_loaded();
    uint32_t program = glCreateProgram();
    for (size_t i = 0; i < shaders.size; i++) {
        glAttachShader(program, shaders.data[i]);
        log_line(stdout, "[Shader %d] Attached to program %d", (int)shaders.data[i], (int)program);
    }
    glLinkProgram(program);

    int success = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &success);
    if (!success) {
        char log[INFO_LOG_SIZE];
        glGetProgramInfoLog(program, INFO_LOG_SIZE, NULL, log);
        fatal(stdout, -1, "[Program %d] Failed to link: %s", (int)program, log);
    }
    log_line(stdout, "[Program %d] Linked successfully", (int)program);

    for (size_t i = 0; i < shaders.size; i++) {
        glDeleteShader(shaders.data[i]);
        log_line(stdout, "[Shader %d] Deleted successfully", (int)shaders.data[i]);
    }
    free(shaders.data);
    return program;
}

void shader_text_with_define(const sl_string& text, const char* define, sl_string* out)
{
    size_t first = 0;
    while (first < text.size && text.data[first] != '\n')
        first++;
    for (size_t i = 0; i < first; i++)
        sl_append(out, text.data[i]);
    sl_append(out, '\n');
    for (const char* c = define; *c != '\0'; c++)
        sl_append(out, *c);
    for (size_t i = first + 1; i < text.size; i++)
        sl_append(out, text.data[i]);
}

uint32_t compile_shader_with_define(const char* path, const char* define, int32_t type)
{
    sl_string text = {NULL, 0, 0};
    sl_read_file(path, &text);
    sl_string source = {NULL, 0, 0};
    shader_text_with_define(text, define, &source);
    sl_append(&source, '\0');
    const uint32_t id = compile_shader_text(path, source.data, type);
    free(source.data);
    free(text.data);
    return id;
}
