// Textured quads: the global textured batch, its texture slots and the one
// write path of every textured drawing call.
#include <glad/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "always_assert.h"
#include "effect_batch.h"
#include <batch2d/quad.h>
#include <batch2d/shaders.h>
#include <batch2d/slibs.h>
#include <batch2d/textures.h>

static_assert(sizeof(TextureQuadVertex) == 40, "TextureQuadVertex is uploaded as it lies");
static_assert(offsetof(TextureQuadVertex, Tint) == sizeof(vec3), "the tint follows the position");

RenderBatch* texture_quad_batch = NULL;
int max_textures = 0;

// Texture coordinate of each corner of quad_vertex_positions: the corner
// plus 0.5, so the image's first row lies along the edge of lower y.
// clang-format off
vec2 texture_quad_texcoords[6] = {
    {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f},
    {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
};
// clang-format on

void texture_flush_callback(RenderBatch* batch)
{
    // Units belong to the context, and other batches may have rebound them
    // since these quads were written: bind them now, just before the draw.
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    const uint32_t taken = (uint32_t)batch_data->texture_index;
    for (uint32_t slot = 0; slot < taken; slot++)
        glBindTextureUnit(slot, batch_data->slot_textures[slot]);
    if (batch_data->effect != NULL)
        effect_submit(batch_data->effect);
    batch_data->texture_index = 0.0f;
    batch_data->last_slot = -1.0f;
}

// The programs every textured batch draws with: [0] for submissions whose
// quads all hold slot 0, [1] for the others; 0 until the first batch.
static uint32_t texture_programs[2] = {0, 0};

// The fragment shader's file with BATCH2D_TEXTURE_PLAIN defined after its
// first line (#version), compiled under the file's name.
static uint32_t compile_plain_fragment(const char* path)
{
    sl_string text = {NULL, 0, 0};
    sl_read_file(path, &text);
    static const char define[] = "#define BATCH2D_TEXTURE_PLAIN\n";
    sl_string source = {NULL, 0, 0};
    size_t i = 0;
    for (; i < text.size; i++) {
        sl_append(&source, text.data[i]);
        if (text.data[i] == '\n')
            break;
    }
    if (i == text.size)
        sl_append(&source, '\n');
    for (const char* c = define; *c != '\0'; c++)
        sl_append(&source, *c);
    for (i++; i < text.size; i++)
        sl_append(&source, text.data[i]);
    sl_append(&source, '\0');
    uint32_t id = compile_shader_text(path, source.data, GL_FRAGMENT_SHADER);
    free(source.data);
    free(text.data);
    return id;
}

RenderBatch* create_texture_quad_batch(void)
{
    static const int attribs[] = {3, 4, 2, 1}; // Position, Tint, TexCoord, TexID
    RenderBatch* batch = NULL;
    if (texture_programs[1] == 0) {
        batch = create_primitive_batch(sizeof(TextureQuadVertex), 2500, "assets/texture.vert",
                                       "assets/texture.frag", attribs, 4);
        texture_programs[1] = batch->shader;
        // Same order as every program's: fragment, vertex, link.
        uint32_t fragment = compile_plain_fragment("assets/texture.frag");
        uint32_t vertex = compile_shader("assets/texture.vert", GL_VERTEX_SHADER);
        texture_programs[0] = load_shader_program(vertex, fragment, 0);
    } else {
        batch = create_batch(sizeof(TextureQuadVertex), 2500);
        batch->shader = texture_programs[1];
        for (int count : attribs)
            batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), count});
        batch_bind_attribs(batch);
    }
    TextureQuadBatchData* batch_data =
        (TextureQuadBatchData*)sl_calloc(1, sizeof(TextureQuadBatchData));
    batch_data->last_slot = -1.0f;
    batch_data->programs[0] = texture_programs[0];
    batch_data->programs[1] = texture_programs[1];
    batch->data = batch_data;
    batch->flush_callback = texture_flush_callback;
    // Here rather than in setup_textures: a batch made before it has slots.
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &max_textures);
    if (max_textures > MAX_TEXTURE_SLOTS)
        max_textures = MAX_TEXTURE_SLOTS;
    return batch;
}

void setup_textures(void) { texture_quad_batch = create_texture_quad_batch(); }

// The slot of a texture not written by the batch's last quad: the one it
// already holds in the open submission, or the next free one, after
// submitting the batch when every slot is taken. The program follows the
// number of slots taken.
static float find_slot(RenderBatch* batch, TextureQuadBatchData* batch_data, Texture texture)
{
    const uint32_t taken = (uint32_t)batch_data->texture_index;
    uint32_t slot = 0;
    while (slot < taken && batch_data->slot_textures[slot] != texture)
        slot++;
    if (slot == taken) {
        // An effect's extra textures take the last units.
        const int slots =
            max_textures - (batch_data->effect != NULL ? batch_data->effect->texture_count : 0);
        if (batch_data->texture_index >= (float)slots) {
            flush_batch(batch);
            slot = 0;
        }
        batch_data->texture_index = (float)(slot + 1);
        batch_data->slot_textures[slot] = texture;
        if (slot < 2)
            batch->shader = batch_data->programs[slot];
    }
    batch_data->last_texture = texture;
    batch_data->last_slot = (float)slot;
    return (float)slot;
}

char* texture_room(RenderBatch* batch, Texture texture, uint32_t n, float* slot)
{
    TextureQuadBatchData* batch_data = (TextureQuadBatchData*)batch->data;
    // At most one submission per call, and the slot is found after it: the
    // vertex space is checked first (a submission empties the slots too),
    // then find_slot submits only when the slots run out, leaving an empty
    // batch, so the reserve never submits. Most quads repeat the texture of
    // the one before and only compare it.
    if (batch_needs_flush(batch, n))
        flush_batch(batch);
    float tex_id = batch_data->last_slot;
    if (texture != batch_data->last_texture || tex_id < 0.0f)
        tex_id = find_slot(batch, batch_data, texture);
    *slot = tex_id;
    return (char*)batch_reserve(batch, n);
}

void texture_put_vertex(const RenderBatch* batch, char* out, vec3 position, vec4 tint, vec2 uv,
                        float slot)
{
    TextureQuadVertex* vertex = (TextureQuadVertex*)out;
    vertex->Position = position;
    vertex->Tint = tint;
    vertex->TexCoord = uv;
    vertex->TexID = slot;
    if (((const TextureQuadBatchData*)batch->data)->effect != NULL)
        ((EffectVertex*)out)->Data = effect_current_data;
}

RenderBatch* texture_target(void)
{
    return effect_current != NULL ? effect_current->batch : texture_quad_batch;
}

// One textured quad with the given texture coordinate per vertex: the path
// of every textured drawing call.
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
    // Beyond the sampler array a slot would name a unit the shader never reads.
    always_assert(max_textures <= MAX_TEXTURE_SLOTS &&
                  "max_textures exceeds the shader's 32 samplers");
    always_assert((batch_data->effect == NULL || batch->vertex_size >= sizeof(EffectVertex)) &&
                  "an effect's batch has vertices smaller than an EffectVertex");
    float tex_id = 0.0f;
    char* out = texture_room(batch, texture, 6, &tex_id);
    for (int i = 0; i < 6; i++) {
        texture_put_vertex(batch, out, vec3Transform(quad_vertex_positions[i], transform), tint,
                           texcoords[i], tex_id);
        out += batch->vertex_size;
    }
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

void draw_texture(Texture id, vec2 pos, vec2 size, vec4 tint)
{
    mat4 transform =
        mat4Multiply(mat4Scale(size.x, size.y, 1.0f), mat4Translate(pos.x, pos.y, 0.0f));
    draw_texture_trans(id, transform, tint);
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
    RenderBatch* batch = texture_target();
    vec2 texcoords[6];
    region_texcoords(id, region, texcoords);
    write_texture_quad(batch, id, transform, tint, texcoords);
}

void draw_texture_region(Texture id, vec4 region, vec2 pos, vec2 size, vec4 tint)
{
    mat4 transform =
        mat4Multiply(mat4Scale(size.x, size.y, 1.0f), mat4Translate(pos.x, pos.y, 0.0f));
    draw_texture_region_trans(id, region, transform, tint);
}

void draw_texture_ex(Texture id, vec4 region, vec2 pos, vec2 size, float rotation, vec2 origin,
                     vec4 tint)
{
    // The unit quad sized, moved so the origin sits at 0, turned, then placed.
    mat4 transform = mat4Multiply(
        mat4Multiply(mat4Scale(size.x, size.y, 1.0f),
                     mat4Translate(size.x * 0.5f - origin.x, size.y * 0.5f - origin.y, 0.0f)),
        mat4Multiply(mat4RotateZ(rotation), mat4Translate(pos.x, pos.y, 0.0f)));
    draw_texture_region_trans(id, region, transform, tint);
}
