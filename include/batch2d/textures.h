// textures.h - image files into GL textures, and textured quads.
//
// Two modules behind one header: texture objects (src/textures.cpp) and the
// textured-quad primitive (src/texture_quads.cpp). They are used together
// (every textured call takes a Texture, and regions read texture_size), so a
// caller includes one header, as the coloured quads' callers include quad.h.
//
// load_texture never fails from the caller's side: an image that cannot be
// decoded becomes a 2x2 black and magenta checkerboard, and a line says why.
// PNG only by default; one decode holds at most 512 MiB, the encoded bytes
// included, and a larger image is refused before decoding.
//
// Textured quads share one batch and one draw call whatever their textures:
// each texture takes a slot, a texture unit, the first time a quad of the
// open submission uses it, and every later quad of it reuses that slot; the
// slot number goes into the quad's vertices, so the fragment shader picks
// the texture per quad. The batch remembers the texture of each slot and
// binds its slots to units 0 to n-1 when it is submitted, so batches filled
// in the same frame never draw with each other's textures. A batch is
// submitted early when its vertex space runs out (every 416 quads) or a
// texture would need slot max_textures + 1.
// Call setup_textures once, after create_window, before drawing; drawing
// without it fails an assertion, and so does drawing into a batch that is
// not a textured batch.
//
// Two programs, shared by every textured batch and built with the first:
// "assets/texture.vert" with "assets/texture.frag" as it is (inputs
// Position, Tint, TexCoord, TexID at locations 0 to 3, camera block at
// uniform binding 0, sampler array element i bound to unit i), and the same
// pair with BATCH2D_TEXTURE_PLAIN defined after the fragment shader's
// #version line, which samples unit 0 without selecting. A submission whose
// quads all hold slot 0 draws with the second: the write path sets the
// batch's shader from its `programs` as slots 0 and 1 are taken.
//
// Sprite sheets and atlases: draw_texture_region shows a rectangle of the
// texture given in texels, from the size texture_size gives.
//
// Not here: deleting textures, mipmaps, caching by path.
#ifndef BATCH2D_TEXTURES_H
#define BATCH2D_TEXTURES_H

#include <stddef.h>
#include <stdint.h>

#include <batch2d/batch.h>
#include <batch2d/vecmath.h>

// A GL texture name.
typedef uint32_t Texture;

// One vertex of a textured quad: 40 bytes, no padding.
typedef struct TextureQuadVertex {
    vec3 Position;
    vec4 Tint;
    vec2 TexCoord;
    float TexID; // the quad's slot, a whole number
} TextureQuadVertex;

// Elements of the shaders' sampler array: the most slots a batch can use.
enum { MAX_TEXTURE_SLOTS = 32 };

// Per-batch data of a textured batch (its `data`).
typedef struct TextureQuadBatchData {
    int texture_index;                        // slots taken; 0 after every submission
    Texture slot_textures[MAX_TEXTURE_SLOTS]; // texture of each slot taken since then
    Texture last_texture;                     // texture of the last quad written
    int last_slot;                            // its slot; -1 after every submission
    int tinted; // 1 once a quad of the open submission has a tint other than (1, 1, 1, 1)
    // Draw submissions of slot 0 only ([0]) and of more ([1]), and the same
    // for submissions whose tints are all white ([2], [3]): for a plain
    // textured batch, copies of [0] and [1] without the tint's multiply.
    uint32_t programs[4];
    // Set by the owner of a batch whose vertices extend the textured quad's
    // (an effect's); zero for a plain textured batch.
    int slot_limit;     // slots it may take below max_textures; 0 for max_textures
    bool per_quad_data; // each vertex carries texture_quads_data after its 40 bytes
    void (*submit_hook)(RenderBatch* batch); // run at each submission of vertices,
                                             // after the slots are bound
    void* owner;                             // the owner's record (an Effect)
} TextureQuadBatchData;

// The batch of draw_texture and draw_texture_trans; NULL until setup_textures.
extern RenderBatch* texture_quad_batch;
// Slots per batch, read-only: GL_MAX_TEXTURE_IMAGE_UNITS capped at
// MAX_TEXTURE_SLOTS, read by every create_texture_quad_batch; 0 until the
// first textured batch is made. Set it with set_max_textures.
extern const int& max_textures;
// Sets the slots per batch from now on: 1 to MAX_TEXTURE_SLOTS, the
// shaders' samplers, or it fails an assertion. A batch whose open
// submission holds more slots than that is submitted at its next new texture.
void set_max_textures(int slots);

// Minification and magnification filter of a texture.
typedef enum TextureFilter {
    TEXTURE_FILTER_LINEAR,  // bilinear: what load_texture sets for an image
    TEXTURE_FILTER_NEAREST, // the nearest texel: pixel art stays sharp when scaled
} TextureFilter;

// --- textures ---------------------------------------------------------------
// A new RGBA8 texture from the image at path, or the fallback checkerboard.
Texture load_texture(const char* path);
// The same from an encoded image in memory; label stands where the path does.
Texture load_texture_from_memory(const unsigned char* bytes, size_t size, const char* label);
// Decodes the file at path into the same texture (every holder sees the new
// image), with load_texture's budgets and reasons, when the file's
// modification time or size differs from its last read for this texture
// (one stat per call; load_texture's read counts): true once the new texels
// are in. An image of another size, or one that cannot be decoded, keeps the
// old texels, prints one line why and returns false; so does an unchanged
// file, silently. Quads already drawn and not yet submitted show the new
// texels too.
bool reload_texture(Texture texture, const char* path);
// Width and height in texels (2x2 for the fallback), ready to pass as a size.
// A texture made elsewhere with GL is asked for its level 0 once and kept
// (so re-specifying its storage later is not seen); (0, 0) for a name that
// is no texture or has no storage yet.
vec2 texture_size(Texture texture);
// Sets both filters of the texture; only the two enumerators are accepted.
void set_texture_filter(Texture texture, TextureFilter filter);

// --- textured quads ---------------------------------------------------------
// Creates texture_quad_batch.
void setup_textures(void);
// Creates and configures a textured batch (40-byte vertices, 2500 of them)
// and reads max_textures; the first call builds the two programs.
RenderBatch* create_texture_quad_batch(void);
// Flush callback of every textured batch: binds the texture of each slot
// taken to its unit, in slot order, then empties the slots.
void texture_flush_callback(RenderBatch* batch);
// A quad of size.x by size.y centred on pos, at z = 0.
void draw_texture(Texture id, vec2 pos, vec2 size, vec4 tint);
// The unit quad under `transform`.
void draw_texture_trans(Texture id, mat4 transform, vec4 tint);
// The unit quad under `transform`, into a batch from create_texture_quad_batch
// (one with textured-quad data, 40-byte vertices, room for 6).
void batch_draw_texture(RenderBatch* batch, Texture texture, mat4 transform, vec4 tint);
// draw_texture showing only `region` of the texture: x, y, width, height in
// texels, y downwards from the image's first row, so (0, 0, w, h) of a w x h
// image is all of it. A negative width or height shows the same rectangle
// mirrored. For a name that is no texture the size is (0, 0) and the
// coordinates are not finite.
void draw_texture_region(Texture id, vec4 region, vec2 pos, vec2 size, vec4 tint);
// draw_texture_trans showing only `region` of the texture, as above.
void draw_texture_region_trans(Texture id, vec4 region, mat4 transform, vec4 tint);
// `region` on a size.x by size.y quad turned by `rotation` radians
// (clockwise on screen) about `origin`, a point of the quad in the units of
// size from its top-left corner, which lands on pos: with origin size / 2
// and rotation 0 this is draw_texture_region.
void draw_texture_ex(Texture id, vec4 region, vec2 pos, vec2 size, float rotation, vec2 origin,
                     vec4 tint);

#endif
