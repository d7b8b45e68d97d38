// Effects: a game's fragment file joined to the textured quads' shader, its
// uniform slices, extra textures and per-quad data, and reloading it.
#include <batch2d/effect.h>

#include <glad/gl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "always_assert.h"
#include "texture_quads.h"
#include "gl_loaded.h"
#include "log.h"
#include "shader_define.h"
#include <batch2d/slibs.h>

static_assert(sizeof(EffectVertex) == 56, "EffectVertex is uploaded as it lies");
static_assert(offsetof(EffectVertex, Data) == sizeof(TextureQuadVertex),
              "the data follows the textured quad's vertex");

static Effect* effect_current = NULL;

namespace
{

// As compile_shader: no real effect comes near this.
const size_t max_effect_file_size = (size_t)16 * 1024 * 1024;
const char* const too_large = "File larger than 16 MiB";
// Uniform values of this many successive changes live in the buffer at once.
const uint32_t uniform_slices = 256;
// Long enough for a page of errors; the driver's log is cut there.
enum { EFFECT_LOG_SIZE = 8192 };

void append(sl_string* s, const char* text, size_t size)
{
    for (size_t i = 0; i < size; i++)
        sl_append(s, text[i]);
}

void append(sl_string* s, const char* text) { append(s, text, strlen(text)); }

// One program's fragment source: the textured quads' shader built for an
// effect of `texture_count` textures (plain or selecting), the prelude, then
// the effect's file from its line 1. NUL-terminated.
void fragment_source(const sl_string& texture_frag, const sl_string& prelude, const char* file,
                     size_t file_size, int texture_count, bool plain, sl_string* out)
{
    char defines[128];
    snprintf(defines, sizeof defines,
             "#define BATCH2D_EFFECT\n#define BATCH2D_EFFECT_TEXTURES %d\n%s", texture_count,
             plain ? "#define BATCH2D_TEXTURE_PLAIN\n" : "");
    shader_text_with_define(texture_frag, defines, out);
    append(out, "\n");
    append(out, prelude.data, prelude.size);
    // The next line is the file's line 1 in the driver's log.
    append(out, "\n#line 1\n");
    append(out, file, file_size);
    sl_append(out, '\0');
}

// Links the two stages (deleting them); 0 on failure, or the end of the
// process when `fatal_failure`.
uint32_t link_stages(uint32_t vertex, uint32_t fragment, const char* label, bool fatal_failure)
{
    uint32_t program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint success = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &success);
    if (!success) {
        char log[EFFECT_LOG_SIZE];
        glGetProgramInfoLog(program, EFFECT_LOG_SIZE, NULL, log);
        if (fatal_failure)
            fatal(stdout, -1, "[Program %d, %s] Failed to link: %s", (int)program, label, log);
        log_line(stdout, "[Program %d, %s] Failed to link: %s", (int)program, label, log);
        glDeleteProgram(program);
        return 0;
    }
    log_line(stdout, "[Program %d, %s] Linked successfully", (int)program, label);
    return program;
}

// The bytes of the active uniform block at binding 1, 0 for none. Blocks
// are found by their binding, never by name.
GLint block_size_at_binding_1(uint32_t program)
{
    GLint blocks = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; i++) {
        GLint binding = -1;
        glGetActiveUniformBlockiv(program, (GLuint)i, GL_UNIFORM_BLOCK_BINDING, &binding);
        if (binding == 1) {
            GLint size = 0;
            glGetActiveUniformBlockiv(program, (GLuint)i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            return size;
        }
    }
    return 0;
}

// Builds both programs from the effect file's text into out[0] (plain) and
// out[1] (selecting). On failure prints why (once) and returns false, or
// ends the process when `fatal_failure`; nothing is left behind then.
bool build_programs(const Effect* effect, const char* file, size_t file_size, bool fatal_failure,
                    uint32_t out[2])
{
    const char* path = effect->path;
    const char* nul = file_size > 0 ? (const char*)memchr(file, '\0', file_size) : NULL;
    if (nul != NULL) {
        if (fatal_failure)
            fatal(stdout, -1,
                  "[Effect %s] Failed to compile: the file holds a NUL byte at offset %zu", path,
                  (size_t)(nul - file));
        log_line(stdout, "[Effect %s] Failed to compile: the file holds a NUL byte at offset %zu",
                 path, (size_t)(nul - file));
        return false;
    }
    // The library's own files: their absence is a broken install, fatal.
    sl_string texture_frag = {NULL, 0, 0};
    sl_string prelude = {NULL, 0, 0};
    sl_string texture_vert = {NULL, 0, 0};
    sl_read_file("assets/texture.frag", &texture_frag);
    sl_read_file("assets/effect.frag", &prelude);
    sl_read_file("assets/texture.vert", &texture_vert);

    bool built = true;
    uint32_t programs[2] = {0, 0};
    for (int p = 0; p < 2 && built; p++) {
        sl_string fragment_text = {NULL, 0, 0};
        fragment_source(texture_frag, prelude, file, file_size, effect->texture_count, p == 0,
                        &fragment_text);
        sl_string vertex_text = {NULL, 0, 0};
        shader_text_with_define(texture_vert, "#define BATCH2D_EFFECT\n", &vertex_text);
        sl_append(&vertex_text, '\0');
        // Fragment first, as every primitive's programs are built.
        const uint32_t fragment = compile_shader_checked(
            path, fragment_text.data, GL_FRAGMENT_SHADER, fatal_failure, EFFECT_LOG_SIZE);
        const uint32_t vertex =
            fragment == 0
                ? 0
                : compile_shader_checked("assets/texture.vert", vertex_text.data, GL_VERTEX_SHADER,
                                         fatal_failure, EFFECT_LOG_SIZE);
        if (fragment != 0 && vertex == 0)
            glDeleteShader(fragment);
        programs[p] = vertex == 0 ? 0 : link_stages(vertex, fragment, path, fatal_failure);
        built = programs[p] != 0;
        free(fragment_text.data);
        free(vertex_text.data);
    }
    free(texture_frag.data);
    free(prelude.data);
    free(texture_vert.data);

    for (int p = 0; p < 2 && built; p++) {
        const GLint size = block_size_at_binding_1(programs[p]);
        if ((size_t)size == effect->uniform_size)
            continue;
        if (fatal_failure)
            fatal(stdout, -1,
                  "[Effect %s] The uniform block at binding 1 holds %d bytes, uniform_size is %zu",
                  path, (int)size, effect->uniform_size);
        log_line(stdout,
                 "[Effect %s] The uniform block at binding 1 holds %d bytes, uniform_size is %zu",
                 path, (int)size, effect->uniform_size);
        built = false;
    }
    if (!built) {
        for (uint32_t program : programs)
            if (program != 0)
                glDeleteProgram(program);
        return false;
    }
    out[0] = programs[0];
    out[1] = programs[1];
    return true;
}

// The file's modification time and size, or -1 and -1 when it has none.
void file_stamp(const char* path, int64_t* mtime_ns, int64_t* size)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        *mtime_ns = -1;
        *size = -1;
        return;
    }
    *mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + (int64_t)st.st_mtim.tv_nsec;
    *size = (int64_t)st.st_size;
}

// Makes `programs` the effect's: the batch's pending quads, if any, are
// drawn with them at its next submission.
void install_programs(Effect* effect, const uint32_t programs[2])
{
    TextureQuadBatchData* data = (TextureQuadBatchData*)effect->batch->data;
    effect->programs[0] = programs[0];
    effect->programs[1] = programs[1];
    // An effect's programs read the tint: white submissions draw with them too.
    for (int i = 0; i < 4; i++)
        data->programs[i] = programs[i % 2];
    effect->batch->shader = programs[data->texture_index > 1 ? 1 : 0];
}

// The textured batch's hook at each submission of an effect's quads, once
// their slots are bound: the extra textures and the uniform slice.
void effect_submit(RenderBatch* batch)
{
    Effect* effect = (Effect*)((TextureQuadBatchData*)batch->data)->owner;
    for (int i = 0; i < effect->texture_count; i++)
        glBindTextureUnit((GLuint)(effect->first_texture_unit + i), effect->textures[i]);
    if (effect->uniform_size == 0)
        return;
    if (!effect->uniforms_uploaded) {
        // A fresh slice for new values: draws already queued read theirs.
        effect->slice = (effect->slice + 1) % effect->slice_count;
        glNamedBufferSubData(effect->uniform_buffer,
                             (GLintptr)(effect->slice * effect->slice_stride),
                             (GLsizeiptr)effect->uniform_size, effect->uniforms);
        effect->uniforms_uploaded = true;
    }
    glBindBufferRange(GL_UNIFORM_BUFFER, 1, effect->uniform_buffer,
                      (GLintptr)(effect->slice * effect->slice_stride),
                      (GLsizeiptr)effect->uniform_size);
}

} // namespace

Effect* create_effect(const char* fragment_path, size_t uniform_size, int texture_count)
{
    always_assert(fragment_path != NULL && "fragment_path is null");
    always_assert(texture_count >= 0 && texture_count <= EFFECT_MAX_TEXTURES &&
                  "texture_count must be 0 to EFFECT_MAX_TEXTURES");
    sl_string text = {NULL, 0, 0};
    // Before any GL call, so that a missing file is reported as such first.
    sl_read_file_at_most(fragment_path, &text, max_effect_file_size);
    assert_gl_loaded();
    always_assert(texture_quad_batch != NULL &&
                  "texture_quad_batch is null, was setup_textures() called?");
    // The units the shader binds the extra textures to: after the slots of
    // its sampler array, which has min(GL_MAX_TEXTURE_IMAGE_UNITS, 32) - k.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    if (units > MAX_TEXTURE_SLOTS)
        units = MAX_TEXTURE_SLOTS;
    always_assert(units > texture_count && "no slot is left beside the effect's textures");

    Effect* effect = (Effect*)sl_calloc(1, sizeof(Effect));
    const size_t path_size = strlen(fragment_path) + 1;
    effect->path = (char*)sl_calloc(path_size, 1);
    memcpy(effect->path, fragment_path, path_size);
    effect->uniform_size = uniform_size;
    effect->texture_count = texture_count;
    effect->first_texture_unit = units - texture_count;
    file_stamp(fragment_path, &effect->file_mtime_ns, &effect->file_size);

    uint32_t programs[2] = {0, 0};
    build_programs(effect, text.data, text.size, true, programs);
    free(text.data);

    // A textured batch of its own, its vertices a textured quad's plus data.
    static const int attribs[] = {3, 4, 2, 1, 4}; // Position, Tint, TexCoord, TexID, Data
    RenderBatch* batch = create_batch(sizeof(EffectVertex), 2500);
    for (int count : attribs)
        batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), count});
    batch_bind_attribs(batch);
    TextureQuadBatchData* data = (TextureQuadBatchData*)sl_calloc(1, sizeof(TextureQuadBatchData));
    data->last_slot = -1;
    data->slot_limit = effect->first_texture_unit;
    data->per_quad_data = true;
    data->submit_hook = effect_submit;
    data->owner = effect;
    batch->data = data;
    batch->flush_callback = texture_flush_callback;
    effect->batch = batch;
    install_programs(effect, programs);

    if (uniform_size > 0) {
        GLint alignment = 256;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
        const size_t align = alignment > 0 ? (size_t)alignment : 256;
        effect->slice_stride = (uniform_size + align - 1) / align * align;
        effect->slice_count = uniform_slices;
        effect->uniforms = (unsigned char*)sl_calloc(uniform_size, 1);
        glCreateBuffers(1, &effect->uniform_buffer);
        glNamedBufferStorage(effect->uniform_buffer,
                             (GLsizeiptr)(effect->slice_stride * effect->slice_count), NULL,
                             GL_DYNAMIC_STORAGE_BIT);
    }
    log_line(stdout, "[Effect %s] Created (%zu bytes of uniforms, %d textures)", fragment_path,
             uniform_size, texture_count);
    return effect;
}

void use_effect(Effect* effect)
{
    flush_pending();
    effect_current = effect;
    texture_quads_effect_batch = effect != NULL ? effect->batch : NULL;
}

Effect* effect_in_use(void) { return effect_current; }

void set_effect_data(vec4 data) { texture_quads_data = data; }

void set_effect_uniforms(Effect* effect, const void* data)
{
    always_assert(effect != NULL && "effect is null, was it made by create_effect()?");
    if (effect->uniform_size == 0)
        return;
    always_assert(data != NULL && "data is null");
    if (memcmp(effect->uniforms, data, effect->uniform_size) == 0)
        return;
    if (effect->batch->vertex_count > 0)
        flush_batch(effect->batch);
    memcpy(effect->uniforms, data, effect->uniform_size);
    effect->uniforms_uploaded = false;
}

void set_effect_texture(Effect* effect, int index, Texture texture)
{
    always_assert(effect != NULL && "effect is null, was it made by create_effect()?");
    always_assert(index >= 0 && index < effect->texture_count &&
                  "index must be 0 to the effect's texture_count - 1");
    if (effect->textures[index] == texture)
        return;
    if (effect->batch->vertex_count > 0)
        flush_batch(effect->batch);
    effect->textures[index] = texture;
}

bool reload_effect(Effect* effect)
{
    always_assert(effect != NULL && "effect is null, was it made by create_effect()?");
    int64_t mtime_ns = 0;
    int64_t size = 0;
    file_stamp(effect->path, &mtime_ns, &size);
    if (mtime_ns == effect->file_mtime_ns && size == effect->file_size)
        return false;
    // Recorded before the read: a file that stays broken is reported once.
    effect->file_mtime_ns = mtime_ns;
    effect->file_size = size;
    const char* reason = NULL;
    size_t read = 0;
    unsigned char* text =
        sl_read_file_bytes(effect->path, max_effect_file_size, too_large, &read, &reason);
    if (text == NULL) {
        log_line(stdout, "[Effect %s] Not reloaded: %s", effect->path, reason);
        return false;
    }
    assert_gl_loaded();
    uint32_t programs[2] = {0, 0};
    const bool built = build_programs(effect, (const char*)text, read, false, programs);
    free(text);
    if (!built) {
        log_line(stdout, "[Effect %s] Not reloaded: the old programs keep drawing", effect->path);
        return false;
    }
    glDeleteProgram(effect->programs[0]);
    glDeleteProgram(effect->programs[1]);
    install_programs(effect, programs);
    log_line(stdout, "[Effect %s] Reloaded", effect->path);
    return true;
}
