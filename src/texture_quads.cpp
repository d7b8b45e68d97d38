// Textured quads: the global textured batch, its texture slots and the one
// write path of every textured drawing call.
#include <glad/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "always_assert.h"
#include <batch2d/quad.h>
#include <batch2d/shaders.h>
#include <batch2d/slibs.h>
#include <batch2d/textures.h>
#include "shader_define.h"
#include "texture_quads.h"

static_assert(sizeof(TextureQuadVertex) == 40, "TextureQuadVertex is uploaded as it lies");
static_assert(offsetof(TextureQuadVertex, Tint) == sizeof(vec3), "the tint follows the position");
static_assert(sizeof(vec4) == 16, "a tint is four packed floats");

RenderBatch* texture_quad_batch = NULL;
Texture texture_quads_target_texture = 0;
RenderBatch* texture_quads_effect_batch = NULL;
vec4 texture_quads_data = {0.0f, 0.0f, 0.0f, 0.0f};

// Slots per batch, behind the read-only max_textures and the validating
// set_max_textures, so that no quad has to check it.
static int texture_slots = 0;
const int& max_textures = texture_slots;

void set_max_textures(int slots)
{
    always_assert(slots >= 1 && slots <= MAX_TEXTURE_SLOTS &&
                  "max_textures must be 1 to 32, the shaders' samplers");
    texture_slots = slots;
}

// clang-format off
const vec2 texture_quad_texcoords[6] = {
    {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f},
    {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
};
// clang-format on

void texture_flush_callback(RenderBatch* batch)
{
    // Units belong to the context, and other batches may have rebound them
    // since these quads were written: bind them now, just before the draw.
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    const int taken = batch_data->texture_index;
    for (int slot = 0; slot < taken; slot++)
        glBindTextureUnit((GLuint)slot, batch_data->slot_textures[slot]);
    // An empty submission reads no texture and no uniform.
    if (batch_data->submit_hook != NULL && batch->vertex_count > 0)
        batch_data->submit_hook(batch);
    batch_data->texture_index = 0;
    batch_data->last_slot = -1;
    batch_data->tinted = 0;
}

// The programs every textured batch draws with, laid out as
// TextureQuadBatchData's programs; 0 until the first batch.
static uint32_t texture_programs[4] = {0, 0, 0, 0};

// One program of texture.vert and texture.frag with `defines` after the
// fragment file's first line, in the order of every program's set-up:
// fragment, vertex, link.
static uint32_t texture_program_with(const char* defines)
{
    uint32_t fragment =
        compile_shader_with_define("assets/texture.frag", defines, GL_FRAGMENT_SHADER);
    uint32_t vertex = compile_shader("assets/texture.vert", GL_VERTEX_SHADER);
    return load_shader_program(vertex, fragment, 0);
}

RenderBatch* create_texture_quad_batch(void)
{
    static const int attribs[] = {3, 4, 2, 1}; // Position, Tint, TexCoord, TexID
    RenderBatch* batch = NULL;
    if (texture_programs[1] == 0) {
        batch = create_primitive_batch(sizeof(TextureQuadVertex), QUAD_BATCH_VERTICES,
                                       "assets/texture.vert", "assets/texture.frag", attribs, 4);
        texture_programs[1] = batch->shader;
        texture_programs[0] = texture_program_with("#define BATCH2D_TEXTURE_PLAIN\n");
        texture_programs[2] =
            texture_program_with("#define BATCH2D_TEXTURE_PLAIN\n#define BATCH2D_TEXTURE_WHITE\n");
        texture_programs[3] = texture_program_with("#define BATCH2D_TEXTURE_WHITE\n");
    } else {
        batch = create_batch(sizeof(TextureQuadVertex), QUAD_BATCH_VERTICES);
        batch->shader = texture_programs[1];
        for (int count : attribs)
            batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), count});
        batch_bind_attribs(batch);
    }
    TextureQuadBatchData* batch_data =
        (TextureQuadBatchData*)sl_calloc(1, sizeof(TextureQuadBatchData));
    batch_data->last_slot = -1;
    for (int i = 0; i < 4; i++)
        batch_data->programs[i] = texture_programs[i];
    batch->data = batch_data;
    batch->flush_callback = texture_flush_callback;
    // Here rather than in setup_textures: a batch made before it has slots.
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &texture_slots);
    if (texture_slots > MAX_TEXTURE_SLOTS)
        texture_slots = MAX_TEXTURE_SLOTS;
    return batch;
}

void setup_textures(void) { texture_quad_batch = create_texture_quad_batch(); }

// The slot of a texture not written by the batch's last quad: the one it
// already holds in the open submission, or the next free one, after
// submitting the batch when every slot is taken. The program follows the
// number of slots taken and whether a tint other than white was written.
static int find_slot(RenderBatch* batch, TextureQuadBatchData* batch_data, Texture texture)
{
    const int taken = batch_data->texture_index;
    int slot = 0;
    while (slot < taken && batch_data->slot_textures[slot] != texture)
        slot++;
    if (slot == taken) {
        // An effect's extra textures take the units past its slot limit.
        const int limit = batch_data->slot_limit;
        const int slots = limit > 0 && limit < texture_slots ? limit : texture_slots;
        if (taken >= slots) {
            flush_batch(batch);
            slot = 0;
        }
        batch_data->texture_index = slot + 1;
        batch_data->slot_textures[slot] = texture;
        if (slot < 2)
            batch->shader = batch_data->programs[slot + (batch_data->tinted ? 0 : 2)];
    }
    batch_data->last_texture = texture;
    batch_data->last_slot = slot;
    return slot;
}

char* texture_room(RenderBatch* batch, Texture texture, uint32_t n, float* slot_out)
{
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    // At most one submission per call, and the slot is found after it: the
    // vertex space is checked first (a submission empties the slots too),
    // then find_slot submits only when the slots run out, leaving an empty
    // batch, so the reserve never submits. Most quads repeat the texture of
    // the one before and only compare it.
    if (batch_room(batch) < n)
        flush_batch(batch);
    int slot = batch_data->last_slot;
    if (texture != batch_data->last_texture || slot < 0) {
        // The first quad of each texture in a submission comes here (binding
        // a target submits, and a submission clears last_slot), so a bound
        // target's own texture is caught here, off the path of repeats.
        const bool into_itself = texture == texture_quads_target_texture && texture != 0;
        always_assert(
            !into_itself &&
            "drawing the bound render target's texture into it, call end_render_target() first");
        slot = find_slot(batch, batch_data, texture);
    }
    *slot_out = (float)slot;
    return (char*)batch_reserve(batch, n);
}

// Whether all four components are 1.0, compared as bits: 1.0f has one
// representation, so this is the float test in two integer compares.
static inline bool is_white(vec4 tint)
{
    static const uint64_t ones = 0x3f8000003f800000ull; // two 1.0f
    uint64_t bits[2];
    memcpy(bits, &tint, sizeof bits);
    return bits[0] == ones && bits[1] == ones;
}

void texture_note_tint(RenderBatch* batch, vec4 tint)
{
    // Until a tint other than white arrives, the submission draws with a
    // program without the multiply; after it, only the flag is tested.
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    if (!batch_data->tinted && !is_white(tint)) {
        batch_data->tinted = 1;
        batch->shader = batch_data->programs[batch_data->texture_index > 1 ? 1 : 0];
    }
}

void texture_put_vertex(const RenderBatch* batch, char* out, vec3 position, vec4 tint, vec2 uv,
                        float slot)
{
    TextureQuadVertex* vertex = (TextureQuadVertex*)out;
    vertex->Position = position;
    vertex->Tint = tint;
    vertex->TexCoord = uv;
    vertex->TexID = slot;
    if (((const TextureQuadBatchData*)batch->data)->per_quad_data)
        *(vec4*)(out + sizeof(TextureQuadVertex)) = texture_quads_data;
}

RenderBatch* texture_target(void)
{
    return texture_quads_effect_batch != NULL ? texture_quads_effect_batch : texture_quad_batch;
}

// One textured quad with the given texture coordinate per vertex (laid out
// as texture_quad_texcoords): the path of every textured drawing call.
static void write_texture_quad(RenderBatch* batch, Texture texture, mat4 transform, vec4 tint,
                               const vec2 texcoords[6])
{
    // The callback, not the data pointer, says what a batch is: any owner
    // may have data of its own, of another size.
    always_assert(batch->flush_callback == texture_flush_callback &&
                  "batch is not a textured batch, was it made by create_texture_quad_batch()?");
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    always_assert(batch->max_vertices >= 6 &&
                  "batch has room for fewer than the 6 vertices of a quad");
    always_assert(batch->vertex_size >= sizeof(TextureQuadVertex) &&
                  "batch's vertices are smaller than a TextureQuadVertex");
    always_assert((!batch_data->per_quad_data ||
                   batch->vertex_size >= sizeof(TextureQuadVertex) + sizeof(vec4)) &&
                  "batch's vertices are too small for their per-quad data");
    vec3 corners[4];
    quad_corners(transform, corners);
    float tex_id = 0.0f;
    char* out = texture_room(batch, texture, 6, &tex_id);
    texture_note_tint(batch, tint);
    const size_t stride = batch->vertex_size;
    for (int i = 0; i < 6; i++)
        texture_put_vertex(batch, out + (size_t)i * stride, corners[quad_vertex_corners[i]], tint,
                           texcoords[i], tex_id);
}

void batch_draw_texture(RenderBatch* batch, Texture texture, mat4 transform, vec4 tint)
{
    write_texture_quad(batch, texture, transform, tint, texture_quad_texcoords);
}

void draw_texture_trans(Texture id, mat4 transform, vec4 tint)
{
    always_assert(texture_quad_batch != NULL &&
                  "texture_quad_batch is null, was setup_textures() called?");
    batch_draw_texture(texture_target(), id, transform, tint);
}

// Flattened, as the calls that take pos and size are: the write path inlined
// whole, so the constant parts of their matrix fold into the corner
// transforms.
[[gnu::flatten]] void draw_texture(Texture id, vec2 pos, vec2 size, vec4 tint)
{
    draw_texture_trans(id, quad_transform(pos, size), tint);
}

// The six texture coordinates of a region in texels, laid out as
// texture_quad_texcoords: its 0s become the region's first column and row,
// its 1s the ends. Dividing (not multiplying by a reciprocal) makes the
// whole image exactly 0 and 1, the coordinates draw_texture writes.
static void region_texcoords(Texture texture, vec4 region, vec2 out[6])
{
    const vec2 size = texture_size(texture);
    float u0 = region.x / size.x;
    float u1 = (region.x + fabsf(region.z)) / size.x;
    float v0 = region.y / size.y;
    float v1 = (region.y + fabsf(region.w)) / size.y;
    // A negative extent shows the same rectangle mirrored.
    if (region.z < 0.0f) {
        const float t = u0;
        u0 = u1;
        u1 = t;
    }
    if (region.w < 0.0f) {
        const float t = v0;
        v0 = v1;
        v1 = t;
    }
    out[0] = vec2{u0, v1};
    out[1] = vec2{u0, v0};
    out[2] = vec2{u1, v0};
    out[3] = vec2{u0, v1};
    out[4] = vec2{u1, v0};
    out[5] = vec2{u1, v1};
}

void draw_texture_region_trans(Texture id, vec4 region, mat4 transform, vec4 tint)
{
    always_assert(texture_quad_batch != NULL &&
                  "texture_quad_batch is null, was setup_textures() called?");
    vec2 texcoords[6];
    region_texcoords(id, region, texcoords);
    write_texture_quad(texture_target(), id, transform, tint, texcoords);
}

[[gnu::flatten]] void draw_texture_region(Texture id, vec4 region, vec2 pos, vec2 size, vec4 tint)
{
    draw_texture_region_trans(id, region, quad_transform(pos, size), tint);
}

[[gnu::flatten]] void draw_texture_ex(Texture id, vec4 region, vec2 pos, vec2 size, float rotation,
                                      vec2 origin, vec4 tint)
{
    // The unit quad sized, moved so the origin sits at 0, turned, then placed.
    const vec2 centre{size.x * 0.5f - origin.x, size.y * 0.5f - origin.y};
    mat4 transform =
        mat4Multiply(quad_transform(centre, size),
                     mat4Multiply(mat4RotateZ(rotation), mat4Translate(pos.x, pos.y, 0.0f)));
    draw_texture_region_trans(id, region, transform, tint);
}
