// effect.h - the game's own fragment shading of textured quads: an effect
// file, its uniforms, its extra textures and per-quad data.
//
// An effect file holds GLSL without a #version line that defines
//   vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data);
// texel is the quad's own texture sampled at uv (the texture coordinates),
// tint the quad's tint, data the per-quad value set_effect_data gave; the
// result is the fragment's colour. The library puts the textured quads'
// shader (assets/texture.frag) and the prelude (assets/effect.frag) before
// it, then `#line 1`, so the driver's log names the file's own lines. The
// prelude gives:
//   vec4 effect_sample(vec2 uv)    the quad's own texture at other coordinates
//   sampler2D effect_texture0..3   the extra textures (texture_count of them)
// Uniforms live in one std140 block declared `layout(std140, binding = 1)`
// (any block name) of exactly uniform_size bytes; no name is looked up, so
// uniforms the driver removes are no error.
//
// Like the textured batch, an effect has two programs: one plain sampler
// for submissions whose quads all hold slot 0, the selecting one for more.
// With k extra textures on a GL of n texture units (at most 32), the extra
// textures take units n - k to n - 1 and the effect selects among n - k
// slots (fewer if set_max_textures asks for fewer), submitting early when a
// quad needs one more.
//
// Set-up failures are fatal (one line, status 255): a compile or link error
// (the path and the driver's log), a block whose size differs from
// uniform_size, or uniform_size 0 with a block. A file that cannot be read
// ends the process as compile_shader does (status 1). Nothing is freed.
#ifndef BATCH2D_EFFECT_H
#define BATCH2D_EFFECT_H

#include <stddef.h>
#include <stdint.h>

#include <batch2d/batch.h>
#include <batch2d/textures.h>
#include <batch2d/vecmath.h>

// The most extra textures an effect may have.
enum { EFFECT_MAX_TEXTURES = 4 };

// One vertex of an effect's batch: a textured quad's vertex, then its data.
typedef struct EffectVertex {
    TextureQuadVertex quad;
    vec4 Data;
} EffectVertex;

// All fields are the library's; read them, change them only through the
// calls below.
typedef struct Effect {
    RenderBatch* batch;                    // this effect's textured batch (56-byte vertices)
    uint32_t programs[2];                  // plain sampler ([0]) and selecting ([1])
    char* path;                            // the effect's file, as given
    size_t uniform_size;                   // bytes of the uniform block at binding 1; 0 for none
    int texture_count;                     // extra textures, 0 to EFFECT_MAX_TEXTURES
    Texture textures[EFFECT_MAX_TEXTURES]; // extra texture i, 0 until set
    int first_texture_unit;                // extra texture i is on this unit + i; slots lie below
    unsigned char* uniforms;               // the values quads drawn from now on get
    uint32_t uniform_buffer;               // GL buffer of slice_count aligned slices
    size_t slice_stride;                   // bytes from one slice to the next
    uint32_t slice_count;                  // slices in uniform_buffer
    uint32_t slice;                        // the slice holding `uniforms` once uploaded
    bool uniforms_uploaded;                // false when `uniforms` changed since the last upload
    int64_t file_mtime_ns;                 // the file's modification time at the last read
    int64_t file_size;                     // and its size
} Effect;

// Reads, assembles and builds both programs from fragment_path, checks the
// uniform block against uniform_size and makes the effect's batch.
// texture_count is 0 to EFFECT_MAX_TEXTURES. Needs setup_textures first.
Effect* create_effect(const char* fragment_path, size_t uniform_size, int texture_count);
// A state call: submits what is pending, then draws every textured quad
// (draw_texture and its variants, draw_geometry, draw_nine_slice) with
// `effect` from the call on; NULL returns to the library's own programs.
// Text, coloured quads and shapes are unaffected.
void use_effect(Effect* effect);
// The effect in use, or NULL.
Effect* effect_in_use(void);
// The per-quad data written into textured quads drawn from the call on
// (0, 0, 0, 0 until set). Submits nothing: quads of different data share a
// submission.
void set_effect_data(vec4 data);
// Copies uniform_size bytes: quads of this effect drawn from the call on see
// them. Submits the effect's pending quads first, unless the bytes equal
// the current ones (then nothing happens).
void set_effect_uniforms(Effect* effect, const void* data);
// Extra texture `index` (0 to texture_count - 1) of quads drawn from the
// call on; submits the effect's pending quads first unless it is the same.
void set_effect_texture(Effect* effect, int index, Texture texture);
// When the file's modification time or size differs from its last read
// (one stat per call), rebuilds both programs: true when the new ones draw
// from the next submission on, false when nothing changed or the rebuild
// failed (its log printed once; the old programs keep drawing). Never fatal,
// a file that cannot be read included.
bool reload_effect(Effect* effect);

#endif
