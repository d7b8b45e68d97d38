// Textured geometry on the real GL: triangles against the quads they stand
// for, what draws nothing, meshes larger than the batch, and nine-slice
// panels of every size class.
#include <glad/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/geometry.h>
#include <batch2d/quad.h>
#include <batch2d/textures.h>
#include "gl_trace.h"
#include "support.h"
#include "support_view.h"

namespace
{

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Rgba kBlack{0, 0, 0, 255};

class Geometry : public View
{
};

// A w x h texture whose every texel differs from its neighbours.
Texture ramp_texture(int w, int h)
{
    std::vector<Rgba> texels;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            texels.push_back(Rgba{(uint8_t)(30 + 50 * x), (uint8_t)(30 + 50 * y),
                                  (uint8_t)(200 - 20 * x - 10 * y), 255});
    return gl_texture(w, h, texels);
}

// The rectangle x0, y0 to x1, y1 with uv u0, v0 to u1, v1 in texels as two
// triangles of four vertices.
struct RectMesh {
    GeometryVertex v[4];
    int indices[6] = {0, 1, 2, 0, 2, 3};
};

RectMesh rect_mesh(float x0, float y0, float x1, float y1, vec4 uv, vec4 colour)
{
    RectMesh m;
    m.v[0] = GeometryVertex{{x0, y0}, {uv.x, uv.y}, colour};
    m.v[1] = GeometryVertex{{x0, y1}, {uv.x, uv.w}, colour};
    m.v[2] = GeometryVertex{{x1, y1}, {uv.z, uv.w}, colour};
    m.v[3] = GeometryVertex{{x1, y0}, {uv.z, uv.y}, colour};
    return m;
}

// A region drawn by draw_texture_region on the left and as two triangles
// on the right gives the same pixels, with either filter. Texel edges fall
// between pixel centres, so no pixel samples exactly on one.
TEST_F(Geometry, TwoTrianglesMatchTheRegionQuad)
{
    const Texture texture = ramp_texture(4, 4);
    struct Case {
        const char* name;
        vec4 region; // x, y, width, height in texels
        TextureFilter filter;
        vec4 tint;
    } cases[] = {
        {"whole, nearest", {0, 0, 4, 4}, TEXTURE_FILTER_NEAREST, kWhite},
        {"inner, linear", {1, 1, 2, 3}, TEXTURE_FILTER_LINEAR, kWhite},
        {"corner, tinted", {2, 0, 2, 2}, TEXTURE_FILTER_LINEAR, {1.0f, 0.5f, 0.25f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        set_texture_filter(texture, c.filter);
        draw_texture_region(texture, c.region, vec2{200.0f, 300.0f}, vec2{120.0f, 88.0f}, c.tint);
        const RectMesh m = rect_mesh(
            540.0f, 256.0f, 660.0f, 344.0f,
            vec4{c.region.x, c.region.y, c.region.x + c.region.z, c.region.y + c.region.w}, c.tint);
        draw_geometry(texture, m.v, 4, m.indices, 6);
        flush();
        EXPECT_EQ(texture_quad_batch->last_frame.draw_calls, 1u) << "one submission for both";
        const Region quad = read_region(140, 256, 120, 88);
        const Region mesh = read_region(540, 256, 120, 88);
        int differ = 0;
        for (size_t i = 0; i < quad.pixels.size(); i++)
            if (!near_rgb(mesh.pixels[i], quad.pixels[i], 1) && differ++ < 3)
                ADD_FAILURE() << "pixel " << i << ": " << rgba_text(mesh.pixels[i]) << " vs "
                              << rgba_text(quad.pixels[i]);
        EXPECT_EQ(differ, 0);
        EXPECT_NE(quad.pixels[0], kBlack);
    }
}

// Triangles with an index out of range or a position that is not finite,
// and the corners after the last whole triangle, draw nothing and take no
// room; the others are drawn.
TEST_F(Geometry, BadTrianglesDrawNothingOfThemselves)
{
    const float nan = std::nanf("");
    const std::vector<GeometryVertex> v = {
        {{100, 100}, {0, 0}, kWhite}, {{100, 200}, {0, 1}, kWhite}, {{200, 200}, {1, 1}, kWhite},
        {{300, 100}, {0, 0}, kWhite}, {{300, 200}, {0, 1}, kWhite}, {{400, 200}, {1, 1}, kWhite},
        {{500, 100}, {0, 0}, kWhite}, {{nan, 200}, {0, 1}, kWhite}, {{600, 200}, {1, 1}, kWhite},
    };
    struct Case {
        const char* name;
        std::vector<int> indices; // empty: the vertices in threes
        std::vector<bool> drawn;  // the three triangles at x 100, 300, 500
    } cases[] = {
        {"in threes, one not finite", {}, {true, true, false}},
        {"index past the end", {0, 1, 2, 3, 4, 9}, {true, false, false}},
        {"negative index", {0, 1, -1, 3, 4, 5}, {false, true, false}},
        {"partial last triangle", {3, 4, 5, 0, 1}, {false, true, false}},
        {"nothing whole", {0, 1}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        const uint32_t before = texture_quad_batch->vertex_count;
        if (c.indices.empty())
            draw_geometry(white, v.data(), (int)v.size(), NULL, 0);
        else
            draw_geometry(white, v.data(), (int)v.size(), c.indices.data(), (int)c.indices.size());
        uint32_t drawn = 0;
        for (bool d : c.drawn)
            drawn += d ? 3 : 0;
        EXPECT_EQ(texture_quad_batch->vertex_count - before, drawn);
        flush();
        for (int t = 0; t < 3; t++) {
            // A point well inside the triangle's lower-left half.
            const Rgba got = read_pixel(125 + 200 * t, 175);
            const Rgba want = c.drawn[(size_t)t] ? Rgba{255, 255, 255, 255} : kBlack;
            EXPECT_EQ(got, want) << "triangle " << t << ": " << rgba_text(got);
        }
    }
}

// A mesh of more triangles than the batch holds goes out in whole
// triangles; the coloured path (texture 0) splits the same way.
TEST_F(Geometry, LargeMeshesSplitBetweenWholeTriangles)
{
    // 2000 thin triangles across the window, every 7th one broken.
    std::vector<GeometryVertex> v;
    std::vector<int> indices;
    int valid = 0;
    for (int t = 0; t < 2000; t++) {
        const float x = (float)(t % 400) * 2.0f;
        const float y = (float)(t / 400) * 100.0f + 10.0f;
        const int base = (int)v.size();
        v.push_back(GeometryVertex{{x, y}, {0, 0}, kWhite});
        v.push_back(GeometryVertex{{x, y + 80.0f}, {0, 1}, kWhite});
        v.push_back(GeometryVertex{{x + 2.0f, y + 80.0f}, {1, 1}, kWhite});
        const bool broken = t % 7 == 3;
        indices.insert(indices.end(), {base, base + 1, broken ? 1 << 30 : base + 2});
        valid += broken ? 0 : 1;
    }
    for (Texture texture : {white, (Texture)0}) {
        SCOPED_TRACE(texture == 0 ? "coloured" : "textured");
        RenderBatch* batch = texture == 0 ? quad_batch : texture_quad_batch;
        glClear(GL_COLOR_BUFFER_BIT);
        flush();
        draw_geometry(texture, v.data(), (int)v.size(), indices.data(), (int)indices.size());
        EXPECT_LT(batch->vertex_count, batch->max_vertices);
        EXPECT_EQ(batch->vertex_count % 3, 0u);
        flush();
        EXPECT_EQ(batch->last_frame.total_verts, (uint32_t)valid * 3);
        EXPECT_EQ(batch->last_frame.draw_calls,
                  (uint32_t)(valid * 3 / (batch->max_vertices - 1) + 1));
        // The left edge of triangle t lies at x = 2t: a broken one leaves its column black.
        EXPECT_EQ(read_pixel(0, 80), (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(read_pixel(6, 80), kBlack) << "triangle 3 is broken";
    }
}

// A panel from a 40 x 40 texture whose nine cells each have one colour:
// columns of 10, 10 and 20 texels (left border 10, right 20), rows the same
// (top 10, bottom 20). Each case lists the panel's column and row edges.
TEST_F(Geometry, NineSliceKeepsBordersAndShrinksThemInProportion)
{
    auto cell_colour = [](int column, int row) {
        return Rgba{(uint8_t)(60 + 80 * column), (uint8_t)(60 + 80 * row), 200, 255};
    };
    std::vector<Rgba> texels;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            texels.push_back(cell_colour(x < 10 ? 0 : x < 20 ? 1 : 2, y < 10 ? 0 : y < 20 ? 1 : 2));
    const Texture sheet = gl_texture(40, 40, texels);
    const vec4 borders = {10.0f, 10.0f, 20.0f, 20.0f};
    struct Case {
        const char* name;
        vec2 size;
        int xs[4], ys[4]; // edges from the panel's top-left corner at (100, 100)
    } cases[] = {
        {"larger", {200.0f, 120.0f}, {0, 10, 180, 200}, {0, 10, 100, 120}},
        {"between", {24.0f, 60.0f}, {0, 8, 8, 24}, {0, 10, 40, 60}},
        {"smaller", {9.0f, 6.0f}, {0, 3, 3, 9}, {0, 2, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_nine_slice(sheet, vec4{0, 0, 40, 40}, borders,
                        vec2{100.0f + c.size.x * 0.5f, 100.0f + c.size.y * 0.5f}, c.size, kWhite);
        const uint32_t written = texture_quad_batch->vertex_count;
        flush();
        EXPECT_EQ(written, 54u) << "nine quads";
        EXPECT_EQ(texture_quad_batch->last_frame.draw_calls, 1u);
        const Region panel = read_region(96, 96, c.xs[3] + 8, c.ys[3] + 8);
        for (int py = 96; py < 96 + panel.height; py++) {
            for (int px = 96; px < 96 + panel.width; px++) {
                const int x = px - 100;
                const int y = py - 100;
                Rgba want = kBlack;
                if (x >= 0 && x < c.xs[3] && y >= 0 && y < c.ys[3]) {
                    const int column = x < c.xs[1] ? 0 : x < c.xs[2] ? 1 : 2;
                    const int row = y < c.ys[1] ? 0 : y < c.ys[2] ? 1 : 2;
                    want = cell_colour(column, row);
                }
                const Rgba got = panel.at(px, py);
                ASSERT_EQ(got, want) << "pixel " << x << ", " << y << ": " << rgba_text(got);
            }
        }
    }
}

// Geometry and panels choose the textured program as quads do: without the
// tint's multiply while every colour of the submission is white, with it
// from the first other colour on, a vertex's own included.
TEST_F(Geometry, AnyColourOtherThanWhiteMovesTheSubmissionToTheMultiplyingProgram)
{
    const Texture texture = ramp_texture(4, 4);
    const TextureQuadBatchData* data =
        static_cast<const TextureQuadBatchData*>(texture_quad_batch->data);
    const vec4 half_green{1.0f, 0.5f, 1.0f, 1.0f};
    struct Case {
        const char* name;
        bool panel;
        vec4 colour;      // every vertex's, or the panel's tint
        int tinted_index; // a mesh vertex given half_green instead, or -1
        int program;      // index into programs
    } cases[] = {
        {"white mesh", false, kWhite, -1, 2},
        {"white mesh, its last vertex tinted", false, kWhite, 3, 0},
        {"tinted mesh", false, half_green, -1, 0},
        {"white panel", true, kWhite, -1, 2},
        {"tinted panel", true, half_green, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace_begin();
        if (c.panel) {
            draw_nine_slice(texture, vec4{0, 0, 4, 4}, vec4{1, 1, 1, 1}, vec2{200.0f, 200.0f},
                            vec2{100.0f, 60.0f}, c.colour);
        } else {
            RectMesh m = rect_mesh(100.0f, 100.0f, 200.0f, 160.0f, vec4{0, 0, 4, 4}, c.colour);
            if (c.tinted_index >= 0)
                m.v[c.tinted_index].colour = half_green;
            draw_geometry(texture, m.v, 4, m.indices, 6);
        }
        flush_batch(texture_quad_batch);
        EXPECT_EQ(calls_named(trace_end(), {"glUseProgram"}),
                  (std::vector<std::string>{gl_call("glUseProgram", data->programs[c.program]),
                                            "glUseProgram(0)"}));
    }
}

} // namespace
