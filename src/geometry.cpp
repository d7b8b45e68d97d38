// Textured geometry: the game's triangles and nine-slice panels through the
// textured write path (or the coloured batch for untextured triangles).
#include <batch2d/geometry.h>

#include <cmath>
#include <cstdint>

#include "always_assert.h"
#include "texture_quads.h"
#include <batch2d/batch.h>
#include <batch2d/quad.h>

namespace
{

// Rejects NaN and infinities. Both draw functions apply it to positions and the panel also to its
// size, but texture coordinates and colours go unchecked.
bool finite2(vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whole triangles the batch takes before a submission, or after one, when
// none fits.
uint32_t triangles_that_fit(const RenderBatch* batch)
{
    const uint32_t fit = batch_room(batch) / 3;
    // With no room left, the size of the next chunk comes from the batch's capacity. One vertex is
    // held back, so max_vertices of 4 gives (4 - 1) / 3 = 1, which is why draw_geometry insists on
    // at least 4: a result of 0 would leave it nothing to reserve.
    return fit > 0 ? fit : (batch->max_vertices - 1) / 3;
}

// The three vertex numbers of triangle t, false when one lies outside the
// vertices or is not finite.
bool triangle_corners(const GeometryVertex* vertices, int vertex_count, const int* indices, int t,
                      int corner[3])
{
    for (int k = 0; k < 3; k++) {
        // Without indices, triangle t takes vertices 3t to 3t + 2 in order.
        const int i = indices != NULL ? indices[t * 3 + k] : t * 3 + k;
        if (i < 0 || i >= vertex_count || !finite2(vertices[i].position))
            return false;
        corner[k] = i;
    }
    return true;
}

} // namespace

void draw_geometry(Texture texture, const GeometryVertex* vertices, int vertex_count,
                   const int* indices, int index_count)
{
    if (texture == 0)
        always_assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    else
        always_assert(texture_quad_batch != NULL &&
                      "texture_quad_batch is null, was setup_textures() called?");
    // index_count is ignored when indices is NULL.
    if (vertices == NULL || vertex_count <= 0 || (indices != NULL && index_count <= 0))
        return;
    // Integer division drops an incomplete last triangle: 8 indices make 2 triangles.
    const int triangles = (indices != NULL ? index_count : vertex_count) / 3;
    // Counted first, so every reserve takes room for triangles that are drawn.
    uint64_t left = 0;
    int corner[3];
    for (int t = 0; t < triangles; t++)
        if (triangle_corners(vertices, vertex_count, indices, t, corner))
            left++;
    if (left == 0)
        return;

    RenderBatch* batch = texture != 0 ? texture_target() : quad_batch;
    always_assert(batch->max_vertices >= 4 && "batch has room for fewer than a triangle");
    const vec2 size = texture != 0 ? texture_size(texture) : vec2{1.0f, 1.0f};
    char* cursor = NULL;
    uint32_t left_in_room = 0;
    float slot = 0.0f;
    for (int t = 0; t < triangles; t++) {
        if (!triangle_corners(vertices, vertex_count, indices, t, corner))
            continue;
        // Reserves in chunks. With 10 triangles left and room for 12 vertices, the first chunk
        // holds 4; if the room is then 0 and max_vertices is 19, the next holds the other 6.
        // texture_room gets slot again for each chunk, so a vertex must carry the slot of its own
        // chunk.
        if (left_in_room == 0) {
            const uint32_t fit = triangles_that_fit(batch);
            left_in_room = left < fit ? (uint32_t)left : fit;
            cursor = texture != 0 ? texture_room(batch, texture, left_in_room * 3, &slot)
                                  : (char*)batch_reserve(batch, left_in_room * 3);
        }
        for (int k = 0; k < 3; k++) {
            const GeometryVertex* v = &vertices[corner[k]];
            const vec3 position = {v->position.x, v->position.y, 0.0f};
            if (texture != 0) {
                texture_note_tint(batch, v->colour);
                // Texture coordinates arrive in texels and are divided by the texture's size: 64
                // across a texture 256 wide becomes 0.25.
                texture_put_vertex(batch, cursor, position, v->colour,
                                   vec2{v->uv.x / size.x, v->uv.y / size.y}, slot);
            } else {
                QuadVertex* out = (QuadVertex*)cursor;
                out->Position = position;
                out->Color = v->colour;
            }
            cursor += batch->vertex_size;
        }
        // Both counts fall only for triangles that are written. The counting pass uses the same
        // test, so every reserved vertex gets filled.
        left_in_room--;
        left--;
    }
}

// region is x, y, width and height in texels, borders are left, top, right and bottom, and pos is
// the panel's centre.
void draw_nine_slice(Texture texture, vec4 region, vec4 borders, vec2 pos, vec2 size, vec4 tint)
{
    always_assert(texture_quad_batch != NULL &&
                  "texture_quad_batch is null, was setup_textures() called?");
    if (!finite2(pos) || !finite2(size) || !(size.x > 0.0f) || !(size.y > 0.0f))
        return;
    // Edges across and down, in the panel (x, y) and in the texture (u, v).
    float left = borders.x;
    float right = borders.z;
    float top = borders.y;
    float bottom = borders.w;
    // Borders wider than the panel shrink in proportion: 20 and 30 in a width of 25 become 10 and
    // 15, and the middle column closes up. Taking right as the remainder keeps the two summing to
    // the width, so the columns do not overlap.
    if (size.x < left + right) {
        const float scale = size.x / (left + right);
        left *= scale;
        right = size.x - left;
    }
    if (size.y < top + bottom) {
        const float scale = size.y / (top + bottom);
        top *= scale;
        bottom = size.y - top;
    }
    const float x0 = pos.x - size.x * 0.5f;
    const float y0 = pos.y - size.y * 0.5f;
    const float xs[4] = {x0, x0 + left, x0 + size.x - right, x0 + size.x};
    const float ys[4] = {y0, y0 + top, y0 + size.y - bottom, y0 + size.y};
    const vec2 texels = texture_size(texture);
    // These use the borders as given, not the shrunk ones, so a squeezed corner still shows its
    // whole part of the texture. A region at 32, 48 wide, with borders of 8 in a texture 128 wide
    // gives 0.25, 0.3125, 0.5625 and 0.625.
    const float us[4] = {region.x / texels.x, (region.x + borders.x) / texels.x,
                         (region.x + region.z - borders.z) / texels.x,
                         (region.x + region.z) / texels.x};
    const float vs[4] = {region.y / texels.y, (region.y + borders.y) / texels.y,
                         (region.y + region.w - borders.w) / texels.y,
                         (region.y + region.w) / texels.y};

    RenderBatch* batch = texture_target();
    // Nine cells of six vertices are reserved in one piece, so unlike draw_geometry the panel
    // cannot be split over submissions.
    always_assert(batch->max_vertices > 54 && "batch has room for fewer than nine quads");
    float slot = 0.0f;
    char* out = texture_room(batch, texture, 54, &slot);
    texture_note_tint(batch, tint);
    // Corners of a cell as quad_vertex_positions orders them: (0, 1) is the
    // left edge and bottom row, and so on.
    static const int corner_x[6] = {0, 0, 1, 0, 1, 1};
    static const int corner_y[6] = {1, 0, 0, 1, 0, 1};
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            for (int i = 0; i < 6; i++) {
                // Indexes the four edges, 0 to 3. Neighbouring cells read the same entry for their
                // common edge, so no gap opens between them.
                const int cx = column + corner_x[i];
                const int cy = row + corner_y[i];
                texture_put_vertex(batch, out, vec3{xs[cx], ys[cy], 0.0f}, tint,
                                   vec2{us[cx], vs[cy]}, slot);
                out += batch->vertex_size;
            }
        }
    }
}
