// Textured quads: set-up and the batch, vertices, texture slots and their
// submissions, batches filled in one frame, filters, regions of a sheet,
// sprites turned about an origin, and what reaches the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include "gl_trace.h"
#include <batch2d/quad.h>
#include "support.h"
#include "support_images.h"
#include "support_view.h"
#include <batch2d/textures.h>
#include "texture_quads.h"
#include <batch2d/uniform_buffer.h>

namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 600;

} // namespace

// --- textured quads ----------------------------------------------------------

namespace
{

const TextureQuadVertex* pending(const RenderBatch* batch)
{
    return static_cast<const TextureQuadVertex*>(batch->vertices);
}

std::string bind(int unit, uint32_t texture)
{
    return "glBindTextureUnit(" + std::to_string(unit) + ", " + std::to_string(texture) + ")";
}

std::string draw(int count) { return "glDrawArrays(4, 0, " + std::to_string(count) + ")"; }

// The whole window, read once; at(x, y) with y from the top.
using Screen = Region;

Screen read_screen() { return read_region(0, 0, kWidth, kHeight); }

// Counts the pixels of [x0, x1) x [y0, y1) whose colour is not exactly want
// (alpha aside), reporting the first.
int count_not(const Screen& s, int x0, int y0, int x1, int y1, Rgba want)
{
    int wrong = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const Rgba got = s.at(x, y);
            if (!near_rgb(got, want, 0)) {
                if (wrong == 0)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << rgba_text(got) << ", want "
                                  << rgba_text(want);
                wrong++;
            }
        }
    return wrong;
}

// The textured batch, a camera on binding 0, a black screen and textures.
class TexturedQuads : public TexturedImages
{
  protected:
    uint32_t texture_of(const Png& png, const std::string& name)
    {
        const std::string path = write(name + ".png", encode_png(png));
        uint32_t id = 0;
        capture_stdout([&] { id = load_texture(path.c_str()); });
        return id;
    }

    // n textures, each one solid colour.
    std::vector<uint32_t> solid_textures(int n)
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; i++) {
            const Rgba c = slot_color(i);
            ids.push_back(texture_of(solid(2, 2, c, c), "solid" + std::to_string(i)));
        }
        return ids;
    }

    static Rgba slot_color(int i)
    {
        return Rgba{(uint8_t)(i * 8), (uint8_t)(255 - i * 7), (uint8_t)((i * 77) & 255), 255};
    }
};

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

TEST_F(TexturedQuads, SetupMakesA40ByteBatchAndCapsSlotsAt32)
{
    ASSERT_NE(texture_quad_batch, nullptr);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(max_textures, units < 32 ? units : 32);
    const RenderBatch* b = texture_quad_batch;
    EXPECT_EQ(b->vertex_size, 40u);
    EXPECT_EQ(b->max_vertices, 2500u);
    EXPECT_EQ(b->flush_callback, &texture_flush_callback);
    ASSERT_NE(b->data, nullptr);
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(b->data)->texture_index, 0.0f);
    ASSERT_EQ(b->layout.size, 4u);
    const int counts[4] = {3, 4, 2, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(b->layout.data[i].type, GL_FLOAT);
        EXPECT_EQ(b->layout.data[i].size, 4u);
        EXPECT_EQ(b->layout.data[i].count, counts[i]);
    }

    // Other GLs: the limit is capped at 32 and has no lower bound.
    const int reported[][2] = {{64, 32}, {33, 32}, {32, 32}, {16, 16}, {5, 5}};
    for (const auto& r : reported) {
        report_limits(0, r[0]);
        RenderBatch* before = texture_quad_batch;
        capture_stdout([] { setup_textures(); });
        EXPECT_EQ(max_textures, r[1]) << r[0] << " units";
        EXPECT_NE(texture_quad_batch, before);
    }
}

TEST(TexturedSetup, PrintsShaderLinesInOrderThenDescribesFourAttributes)
{
    test_window();
    trace_begin();
    std::string out = capture_stdout([] { setup_textures(); });
    std::vector<std::string> calls = trace_end();
    std::vector<std::string> lines = split_lines(out);
    // The slot-selecting program, the plain sampler's, then both without
    // the tint's multiply, group by group.
    ASSERT_EQ(lines.size(), 28u) << out;
    const TextureQuadBatchData* data =
        static_cast<const TextureQuadBatchData*>(texture_quad_batch->data);
    const uint32_t programs[4] = {data->programs[1], data->programs[0], data->programs[2],
                                  data->programs[3]};
    const char* group_names[4] = {"array program", "plain program", "plain program, white",
                                  "array program, white"};
    EXPECT_EQ(texture_quad_batch->shader, programs[0]);
    for (int group = 0; group < 4; group++) {
        SCOPED_TRACE(group_names[group]);
        const size_t at = 7 * (size_t)group;
        int frag = 0;
        int vert = 0;
        ASSERT_EQ(sscanf(lines[at].c_str(),
                         "[Shader %d, assets/texture.frag] Compiled successfully", &frag),
                  1)
            << lines[at];
        ASSERT_EQ(sscanf(lines[at + 1].c_str(),
                         "[Shader %d, assets/texture.vert] Compiled successfully", &vert),
                  1)
            << lines[at + 1];
        const std::string v = std::to_string(vert);
        const std::string f = std::to_string(frag);
        const std::string p = std::to_string(programs[group]);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + (long)at, lines.begin() + (long)at + 7),
                  (std::vector<std::string>{
                      lines[at],
                      lines[at + 1],
                      "[Shader " + v + "] Attached to program " + p,
                      "[Shader " + f + "] Attached to program " + p,
                      "[Program " + p + "] Linked successfully",
                      "[Shader " + v + "] Deleted successfully",
                      "[Shader " + f + "] Deleted successfully",
                  }));
        GLint type = 0;
        glGetShaderiv((GLuint)frag, GL_SHADER_TYPE, &type);
        EXPECT_EQ(type, GL_FRAGMENT_SHADER);
    }
    // Four programs, not one linked twice.
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++)
            EXPECT_NE(programs[i], programs[j]) << group_names[i] << ", " << group_names[j];
    // Another textured batch shares all four programs and compiles nothing.
    RenderBatch* second = nullptr;
    EXPECT_EQ(capture_stdout([&] { second = create_texture_quad_batch(); }), "");
    EXPECT_EQ(second->shader, programs[0]);
    const TextureQuadBatchData* second_data =
        static_cast<const TextureQuadBatchData*>(second->data);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(second_data->programs[i], data->programs[i]) << i;

    // Position, Tint, TexCoord, TexID at offsets 0, 12, 28, 36; stride 40.
    const RenderBatch* b = texture_quad_batch;
    const std::string vao = std::to_string(b->vao);
    std::vector<std::string> expected = {"glNamedBufferStorage(" + std::to_string(b->vbo) +
                                         ", 100000, null, 256)"};
    const int layout[4][2] = {{3, 0}, {4, 12}, {2, 28}, {1, 36}};
    for (int i = 0; i < 4; i++) {
        const std::string at = vao + ", " + std::to_string(i);
        expected.push_back("glEnableVertexArrayAttrib(" + at + ")");
        expected.push_back("glVertexArrayAttribFormat(" + at + ", " + std::to_string(layout[i][0]) +
                           ", 5126, 0, " + std::to_string(layout[i][1]) + ")");
        expected.push_back("glVertexArrayAttribBinding(" + at + ", 0)");
    }
    expected.push_back("glVertexArrayVertexBuffer(" + vao + ", 0, " + std::to_string(b->vbo) +
                       ", 0, 40)");
    expected.push_back("glGetIntegerv(34930, " + trace_ptr(&max_textures) + ")");
    EXPECT_EQ(calls_named(calls, {"glNamedBufferStorage", "glEnableVertexArrayAttrib",
                                  "glVertexArrayAttribFormat", "glVertexArrayAttribBinding",
                                  "glVertexArrayVertexBuffer", "glGetIntegerv"}),
              expected);
}

TEST_F(TexturedQuads, DrawTextureWritesCornersTexcoordsTintAndSlot)
{
    const uint32_t tex = texture_of(pattern(2, 2, RGB), "any");
    const vec4 tint{0.5f, -1.0f, 2.0f, 0.25f};
    trace_begin();
    draw_texture(tex, vec2{100.0f, 200.0f}, vec2{50.0f, 20.0f}, tint);
    std::vector<std::string> calls = trace_end();
    // The slot's texture is only remembered: the submission binds it.
    EXPECT_EQ(calls, (std::vector<std::string>{}));
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(texture_quad_batch->data)->slot_textures[0], tex);

    ASSERT_EQ(texture_quad_batch->vertex_count, 6u);
    const float pos[6][2] = {{75, 210}, {75, 190}, {125, 190}, {75, 210}, {125, 190}, {125, 210}};
    const float uv[6][2] = {{0, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}};
    const TextureQuadVertex* v = pending(texture_quad_batch);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_EQ(v[i].Position.x, pos[i][0]);
        EXPECT_EQ(v[i].Position.y, pos[i][1]);
        EXPECT_EQ(v[i].Position.z, 0.0f);
        EXPECT_EQ(std::memcmp(&v[i].Tint, &tint, sizeof tint), 0);
        EXPECT_EQ(v[i].TexCoord.x, uv[i][0]);
        EXPECT_EQ(v[i].TexCoord.y, uv[i][1]);
        EXPECT_EQ(texture_quad_texcoords[i].x, uv[i][0]);
        EXPECT_EQ(texture_quad_texcoords[i].y, uv[i][1]);
        EXPECT_EQ(v[i].TexID, 0.0f);
    }

    // The identity places the unit quad itself; the same texture keeps
    // its slot, another takes the next one.
    draw_texture_trans(tex, mat4Identity(), kWhite);
    const uint32_t other = texture_of(pattern(2, 2, RGB), "other");
    draw_texture_trans(other, mat4Identity(), kWhite);
    ASSERT_EQ(texture_quad_batch->vertex_count, 18u);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(v[6 + i].Position.x, pos[i][0] < 100 ? -0.5f : 0.5f);
        EXPECT_EQ(v[6 + i].Position.y, pos[i][1] > 200 ? 0.5f : -0.5f);
        EXPECT_EQ(v[6 + i].TexID, 0.0f);
        EXPECT_EQ(v[12 + i].TexID, 1.0f);
    }
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(texture_quad_batch->data)->slot_textures[1],
              other);
}

TEST_F(TexturedQuads, ThirtyTwoQuadsShareOneDrawCallAndThe33rdStartsAtSlotZero)
{
    ASSERT_EQ(max_textures, 32) << "needs a GL with at least 32 texture units";
    const std::vector<uint32_t> ids = solid_textures(33);
    flush();
    RenderBatch* b = texture_quad_batch;

    // The submission binds every slot, in slot order, with the program
    // current and before the upload: the slot selection without the tint's
    // multiply, as every tint is white.
    const std::string program =
        "glUseProgram(" + std::to_string(static_cast<TextureQuadBatchData*>(b->data)->programs[3]) +
        ")";
    const std::string upload = "glNamedBufferSubData(" + std::to_string(b->vbo) + ", 0, 7680, " +
                               trace_ptr(b->vertices) + ")";
    const std::vector<std::string> submission_calls = {"glUseProgram", "glBindTextureUnit",
                                                       "glNamedBufferSubData", "glDrawArrays"};
    trace_begin();
    for (int i = 0; i < 32; i++)
        draw_texture(ids[i], vec2{10.0f + i, 10.0f}, vec2{1.0f, 1.0f}, kWhite);
    flush();
    std::vector<std::string> calls = trace_end();
    std::vector<std::string> expected = {program};
    for (int i = 0; i < 32; i++)
        expected.push_back(bind(i, ids[i]));
    expected.insert(expected.end(), {upload, draw(192), "glUseProgram(0)"});
    EXPECT_EQ(calls_named(calls, submission_calls), expected);

    // The units keep their textures after the draw.
    for (int i = 0; i < 32; i++) {
        GLint bound = 0;
        glGetIntegeri_v(GL_TEXTURE_BINDING_2D, (GLuint)i, &bound);
        EXPECT_EQ(bound, (GLint)ids[i]) << "unit " << i;
    }

    std::vector<TextureQuadVertex> gpu(192);
    glGetNamedBufferSubData(b->vbo, 0, 192 * sizeof(TextureQuadVertex), gpu.data());
    for (int i = 0; i < 192; i++)
        ASSERT_EQ(gpu[i].TexID, (float)(i / 6)) << "vertex " << i;

    // Full slots: the 33rd quad submits the 32 first and takes slot 0.
    for (int i = 0; i < 32; i++)
        draw_texture(ids[i], vec2{10.0f + i, 10.0f}, vec2{1.0f, 1.0f}, kWhite);
    trace_begin();
    draw_texture(ids[32], vec2{5.0f, 5.0f}, vec2{1.0f, 1.0f}, kWhite);
    calls = trace_end();
    EXPECT_EQ(calls_named(calls, submission_calls), expected);
    ASSERT_EQ(b->vertex_count, 6u);
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(b->data)->slot_textures[0], ids[32]);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pending(b)[i].TexID, 0.0f);
}

// Quads share the slot of their texture: 1,000 quads of one texture or of
// 16 submit only when the vertex space is full, every 416 quads.
TEST_F(TexturedQuads, QuadsOfFewTexturesSubmitOnlyWhenTheVertexSpaceIsFull)
{
    ASSERT_EQ(max_textures, 32);
    const std::vector<uint32_t> ids = solid_textures(16);
    struct Case {
        const char* name;
        int textures;
        bool runs; // in runs of 7 quads of one texture, or changing every quad
    };
    const Case cases[] = {
        {"one texture", 1, false},
        {"16 textures in turn", 16, false},
        {"16 textures in runs", 16, true},
    };
    RenderBatch* b = texture_quad_batch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flush();
        trace_begin();
        for (int i = 0; i < 1000; i++) {
            const int t = (c.runs ? i / 7 : i) % c.textures;
            draw_texture(ids[(size_t)t], vec2{10.0f + (float)(i % 700), 10.0f + (float)(i / 7)},
                         vec2{4.0f, 4.0f}, kWhite);
        }
        flush();
        EXPECT_EQ(calls_named(trace_end(), {"glDrawArrays"}),
                  (std::vector<std::string>{draw(2496), draw(2496), draw(1008)}));
        EXPECT_EQ(b->last_frame.draw_calls, 3u);
        EXPECT_EQ(b->last_frame.total_verts, 6000u);
    }
}

// 33 textures, each drawn three times in a row, then all once again, every
// quad in a cell of its own: each shows its own texture at every pixel,
// over the three submissions that 33 slots need.
TEST_F(TexturedQuads, EveryQuadShowsItsTextureWhenSlotsAreSharedAndRunOut)
{
    ASSERT_EQ(max_textures, 32);
    const std::vector<uint32_t> ids = solid_textures(33);
    std::vector<int> order;
    for (int t = 0; t < 33; t++)
        order.insert(order.end(), {t, t, t});
    for (int t = 0; t < 33; t++)
        order.push_back(t);
    // 12 x 11 cells of 66 x 54 pixels, quads of 60 x 48 in them.
    trace_begin();
    for (size_t k = 0; k < order.size(); k++)
        draw_texture(ids[(size_t)order[k]],
                     vec2{33.0f + 66.0f * (float)(k % 12), 27.0f + 54.0f * (float)(k / 12)},
                     vec2{60.0f, 48.0f}, kWhite);
    flush();
    // 32 textures, three times each; then the 33rd three times and 31 more;
    // then the last two.
    EXPECT_EQ(calls_named(trace_end(), {"glDrawArrays"}),
              (std::vector<std::string>{draw(576), draw(204), draw(12)}));
    const Screen screen = read_screen();
    for (size_t k = 0; k < order.size(); k++) {
        SCOPED_TRACE("quad " + std::to_string(k) + ", texture " + std::to_string(order[k]));
        const int x0 = 3 + 66 * (int)(k % 12), y0 = 3 + 54 * (int)(k / 12);
        EXPECT_EQ(count_not(screen, x0, y0, x0 + 60, y0 + 48, slot_color(order[k])), 0);
    }
}

TEST_F(TexturedQuads, SixteenUnitsSubmitEverySixteenTextures)
{
    report_limits(0, 16);
    capture_stdout([] { setup_textures(); });
    ASSERT_EQ(max_textures, 16);
    const std::vector<uint32_t> ids = solid_textures(40);
    trace_begin();
    for (int i = 0; i < 40; i++)
        draw_texture(ids[i], vec2{10.0f, 10.0f}, vec2{2.0f, 2.0f}, kWhite);
    std::vector<std::string> calls = trace_end();
    // Each early submission binds the 16 slots it draws; the 8 pending
    // quads are bound by the next one.
    std::vector<std::string> expected;
    for (int i : {16, 32}) {
        for (int j = i - 16; j < i; j++)
            expected.push_back(bind(j % 16, ids[(size_t)j]));
        expected.push_back(draw(96));
    }
    EXPECT_EQ(calls_named(calls, {"glBindTextureUnit", "glDrawArrays"}), expected);
    EXPECT_EQ(texture_quad_batch->vertex_count, 48u);
    EXPECT_EQ(pending(texture_quad_batch)[47].TexID, 7.0f);
}

// A batch made before setup_textures has its slots: quads of one texture
// share slot 0 and submit only when the vertex space is full.
TEST_F(Images, BatchMadeBeforeSetupSubmitsAtTheVertexLimit)
{
    ASSERT_EQ(max_textures, 0);
    RenderBatch* b = nullptr;
    capture_stdout([&] { b = create_texture_quad_batch(); });
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(texture_quad_batch, nullptr);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(max_textures, units < 32 ? units : 32);
    std::string out;
    const uint32_t tex = load_logged(dir.file("none.png"), &out);
    const mat4 transform = mat4Multiply(mat4Scale(4, 4, 1), mat4Translate(20, 20, 0));
    trace_begin();
    for (int i = 0; i < 417; i++)
        batch_draw_texture(b, tex, transform, kWhite);
    std::vector<std::string> calls = trace_end();
    EXPECT_EQ(calls_named(calls, {"glDrawArrays", "glBindTextureUnit"}),
              (std::vector<std::string>{bind(0, tex), draw(2496)}));
    ASSERT_EQ(b->vertex_count, 6u);
    EXPECT_EQ(pending(b)[5].TexID, 0.0f);
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(b->data)->texture_index, 1.0f);
    EXPECT_EQ(b->stats.draw_calls, 1u);
    EXPECT_EQ(b->stats.total_verts, 2496u);
}

// Different textures in one draw call: each quad shows its own.
TEST_F(TexturedQuads, EachQuadOfOneDrawCallSamplesItsOwnTexture)
{
    ASSERT_EQ(max_textures, 32);
    const std::vector<uint32_t> ids = solid_textures(32);
    trace_begin();
    for (int i = 0; i < 32; i++)
        draw_texture(ids[i], vec2{50.0f + (i % 8) * 100.0f, 60.0f + (i / 8) * 120.0f},
                     vec2{80.0f, 100.0f}, kWhite);
    flush();
    std::vector<std::string> draws = calls_named(trace_end(), {"glDrawArrays"});
    EXPECT_EQ(draws, (std::vector<std::string>{draw(192)}));

    for (int i = 0; i < 32; i++) {
        const int cx = 50 + (i % 8) * 100;
        const int cy = 60 + (i / 8) * 120;
        const Rgba want = slot_color(i);
        for (const auto& p :
             {std::pair{cx, cy}, std::pair{cx - 39, cy - 49}, std::pair{cx + 39, cy + 49}}) {
            const Rgba got = read_pixel(p.first, p.second);
            EXPECT_TRUE(near_rgb(got, want, 0))
                << "quad " << i << " at " << p.first << ", " << p.second << ": " << rgba_text(got)
                << ", want " << rgba_text(want);
        }
    }
}

// Texture units belong to the context: a batch filled after another in the
// same frame must not leave its textures on the units the first one draws,
// and each batch's slots hold its own textures.
TEST_F(TexturedQuads, BatchesFilledInOneFrameEachDrawWithTheirOwnTextures)
{
    const Rgba red{255, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const uint32_t red_texture = texture_of(solid(2, 2, red, red), "red");
    const uint32_t green_texture = texture_of(solid(2, 2, green, green), "green");
    const uint32_t blue_texture = texture_of(solid(2, 2, blue, blue), "blue");
    RenderBatch* second = nullptr;
    capture_stdout([&] { second = create_texture_quad_batch(); });
    // Slot 1 holds blue in the first batch and red in the second.
    struct Quad {
        RenderBatch* batch;
        uint32_t texture;
        Rgba shown;
    };
    const Quad quads[] = {
        {texture_quad_batch, red_texture, red},   {second, green_texture, green},
        {texture_quad_batch, blue_texture, blue}, {second, red_texture, red},
        {texture_quad_batch, red_texture, red},   {second, green_texture, green},
        {texture_quad_batch, blue_texture, blue}, {second, red_texture, red},
    };
    for (int i = 0; i < 8; i++)
        batch_draw_texture(
            quads[i].batch, quads[i].texture,
            mat4Multiply(mat4Scale(80, 80, 1), mat4Translate(50.0f + 100.0f * (float)i, 300, 0)),
            kWhite);
    flush();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(read_pixel(50 + 100 * i, 300), quads[i].shown) << "quad " << i;
}

// Three batches take 100 quads in turn, each with a texture of its own
// colour, so every batch is also submitted early while the others hold
// quads bound to the same units.
TEST_F(TexturedQuads, ThreeBatchesInterleavedQuadByQuadKeepEveryQuadsTexture)
{
    ASSERT_EQ(max_textures, 32);
    auto color_of = [](int i) {
        return Rgba{(uint8_t)(2 * i), (uint8_t)(255 - i), (uint8_t)((i * 53) & 255), 255};
    };
    std::vector<uint32_t> ids;
    for (int i = 0; i < 100; i++)
        ids.push_back(
            texture_of(solid(2, 2, color_of(i), color_of(i)), "interleaved" + std::to_string(i)));
    RenderBatch* batch_of[3] = {texture_quad_batch, nullptr, nullptr};
    capture_stdout([&] {
        batch_of[1] = create_texture_quad_batch();
        batch_of[2] = create_texture_quad_batch();
    });
    // A 10 x 10 grid of 70 x 50 quads in cells of 80 x 60.
    trace_begin();
    for (int i = 0; i < 100; i++) {
        const mat4 transform = mat4Multiply(
            mat4Scale(70, 50, 1), mat4Translate(40.0f + (i % 10) * 80, 30.0f + (i / 10) * 60, 0));
        batch_draw_texture(batch_of[i % 3], ids[i], transform, kWhite);
    }
    flush();
    const std::vector<std::string> draws = calls_named(trace_end(), {"glDrawArrays"});
    // 34, 33 and 33 quads: one early submission of 32 each, then the rest.
    EXPECT_EQ(draws, (std::vector<std::string>{draw(192), draw(192), draw(192), draw(12), draw(6),
                                               draw(6)}));
    for (int i = 0; i < 100; i++) {
        const Rgba got = read_pixel(40 + (i % 10) * 80, 30 + (i / 10) * 60);
        EXPECT_EQ(got, color_of(i)) << "quad " << i << ": " << rgba_text(got);
    }
}

// One frame of the demo: camera upload, clear, 32 quads of one texture,
// flush. The submission binds the cat to unit 0 and draws once with the
// plain sampler without the tint's multiply (every tint is white). The clear is the test's own call
// and is not recorded.
TEST_F(TexturedQuads, DemoFrameBindsTheCatToUnit0ThenUploadsAndDrawsOnce)
{
    ASSERT_EQ(max_textures, 32);
    std::string out;
    const uint32_t cat = load_logged("assets/cat.png", &out);
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    const RenderBatch* b = texture_quad_batch;
    for (int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame);
        trace_begin();
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 32; i++) {
            const float x = (float)(rand() % 600);
            const float y = (float)(rand() % 600);
            draw_texture(cat, vec2{x, y}, vec2{500.0f, 500.0f}, kWhite);
        }
        flush();
        const std::vector<std::string> calls = trace_end();
        std::vector<std::string> expected = {
            "glNamedBufferSubData(" + std::to_string(buffer->ubo) + ", 0, 128, " +
                trace_ptr(camera->m) + ")",
            "glUseProgram(" +
                std::to_string(static_cast<TextureQuadBatchData*>(b->data)->programs[2]) + ")",
            bind(0, cat),
            "glNamedBufferSubData(" + std::to_string(b->vbo) + ", 0, 7680, " +
                trace_ptr(b->vertices) + ")",
            "glBindVertexArray(" + std::to_string(b->vao) + ")",
            draw(192),
            "glBindVertexArray(0)",
            "glUseProgram(0)",
        };
        EXPECT_EQ(calls, expected);
    }
}

// The file's first row lies at the top of the quad in window coordinates,
// the tint multiplies, and a negative height flips the image.
TEST_F(TexturedQuads, ImageShowsUprightAndTintedByMultiplying)
{
    const Rgba top{200, 100, 50, 255};
    const Rgba bottom{20, 40, 240, 255};
    const uint32_t tex = texture_of(solid(4, 8, top, bottom), "halves");
    struct Case {
        const char* name;
        float height;
        vec4 tint;
        Rgba up, down;
    };
    const Case cases[] = {
        {"white", 160.0f, kWhite, top, bottom},
        {"tinted", 160.0f, vec4{0.5f, 0.25f, 1.0f, 1.0f}, Rgba{100, 25, 50, 255},
         Rgba{10, 10, 240, 255}},
        {"flipped", -160.0f, kWhite, bottom, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_texture(tex, vec2{400.0f, 300.0f}, vec2{100.0f, c.height}, c.tint);
        flush();
        // Quad 350..449 x 220..379; rows of pure colour well away from the middle.
        for (int y : {221, 260}) {
            const Rgba got = read_pixel(400, y);
            EXPECT_TRUE(near_rgb(got, c.up, 1)) << y << ": " << rgba_text(got);
        }
        for (int y : {340, 378}) {
            const Rgba got = read_pixel(400, y);
            EXPECT_TRUE(near_rgb(got, c.down, 1)) << y << ": " << rgba_text(got);
        }
        EXPECT_TRUE(near_rgb(read_pixel(400, 218), Rgba{0, 0, 0, 255}, 0));
        EXPECT_TRUE(near_rgb(read_pixel(400, 381), Rgba{0, 0, 0, 255}, 0));
    }
}

TEST_F(TexturedQuads, FallbackDrawnLargeIsAHardEdgedCheckerboardBlackAtTopLeft)
{
    std::string out;
    const uint32_t tex = load_logged(dir.file("absent.png"), &out);
    draw_texture(tex, vec2{400.0f, 300.0f}, vec2{400.0f, 400.0f}, kWhite);
    flush();
    // Quad 200..599 x 100..499, split into four squares at x = 400, y = 300.
    struct Probe {
        int x, y;
        bool magenta;
    };
    const Probe probes[] = {
        {200, 100, false}, {399, 299, false}, {400, 299, true},  {599, 100, true},
        {399, 300, true},  {200, 499, true},  {400, 300, false}, {599, 499, false},
        {300, 200, false}, {500, 200, true},  {300, 400, true},  {500, 400, false},
    };
    for (const Probe& p : probes) {
        const Rgba got = read_pixel(p.x, p.y);
        const int m = p.magenta ? 255 : 0;
        EXPECT_TRUE(near_rgb(got, Rgba{(uint8_t)m, 0, (uint8_t)m, 255}, 0))
            << p.x << ", " << p.y << ": " << rgba_text(got);
    }
}

TEST(TexturedAssertion, DrawingBeforeSetupAbortsWithTheHint)
{
    const std::string expression = "texture_quad_batch != NULL && \"texture_quad_batch is null, "
                                   "was setup_textures() called?\"";
    for (const char* scenario : {"draw-texture-before-setup", "draw-texture-trans-before-setup"}) {
        SCOPED_TRACE(scenario);
        ProcessResult r = run_process({SCENARIO_PATH, scenario});
        expect_assertion_failure(r, expression, "draw_texture_trans");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// --- filters and regions -----------------------------------------------------

namespace
{

// An RGBA image whose texel (x, y) is color(x, y).
template <typename F>
Png image(int width, int height, F color)
{
    Png png;
    png.width = width;
    png.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const Rgba c = color(x, y);
            for (uint16_t sample : {c.r, c.g, c.b, c.a})
                png.samples.push_back(sample);
        }
    return png;
}

// Four cells of 2x2 texels each, every texel its own colour.
Rgba sheet_color(int x, int y)
{
    return Rgba{(uint8_t)(40 + 50 * x), (uint8_t)(230 - 90 * y), (uint8_t)(20 + 30 * (x + y)), 255};
}

} // namespace

// A 2x2 image on 64x64 pixels: four hard-edged blocks with nearest filtering,
// the bilinear blend of the four texels with linear filtering.
TEST_F(TexturedQuads, NearestShowsHardBlocksAndLinearAGradient)
{
    const uint32_t tex = texture_of(image(2, 2, sheet_color), "two_by_two");
    auto draw_at_origin = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        draw_texture(tex, vec2{400.0f, 300.0f}, vec2{64.0f, 64.0f}, kWhite);
        flush();
        return read_screen();
    };

    trace_begin();
    set_texture_filter(tex, TEXTURE_FILTER_NEAREST);
    EXPECT_EQ(trace_end(), (std::vector<std::string>{
                               "glTextureParameteri(" + std::to_string(tex) + ", 10241, 9728)",
                               "glTextureParameteri(" + std::to_string(tex) + ", 10240, 9728)",
                           }));
    Screen s = draw_at_origin();
    // Quad 368..431 x 268..331; the image's first row at the top.
    for (int ty = 0; ty < 2; ty++)
        for (int tx = 0; tx < 2; tx++) {
            SCOPED_TRACE("texel " + std::to_string(tx) + ", " + std::to_string(ty));
            const int x0 = 368 + 32 * tx;
            const int y0 = 268 + 32 * ty;
            EXPECT_EQ(count_not(s, x0, y0, x0 + 32, y0 + 32, sheet_color(tx, ty)), 0);
        }

    set_texture_filter(tex, TEXTURE_FILTER_LINEAR);
    EXPECT_EQ(read_texture_params(tex), kDecodedParams);
    s = draw_at_origin();
    // Texel centres at 16 and 48 pixels into the quad; clamped beyond them.
    auto weight = [](int p) { return std::clamp(((float)p + 0.5f) / 32.0f - 0.5f, 0.0f, 1.0f); };
    int wrong = 0;
    int distinct_greens = 0;
    int last_green = -1;
    for (int py = 0; py < 64; py++)
        for (int px = 0; px < 64; px++) {
            const float wx = weight(px);
            const float wy = weight(py);
            auto blend = [&](auto channel) {
                const float top =
                    (1 - wx) * channel(sheet_color(0, 0)) + wx * channel(sheet_color(1, 0));
                const float bottom =
                    (1 - wx) * channel(sheet_color(0, 1)) + wx * channel(sheet_color(1, 1));
                return (int)std::lround((1 - wy) * top + wy * bottom);
            };
            const int r = blend([](Rgba c) { return (float)c.r; });
            const int g = blend([](Rgba c) { return (float)c.g; });
            const int b = blend([](Rgba c) { return (float)c.b; });
            const Rgba got = s.at(368 + px, 268 + py);
            if (!near_rgb(got, Rgba{(uint8_t)r, (uint8_t)g, (uint8_t)b, 255}, 1) && wrong++ == 0)
                ADD_FAILURE() << "at " << px << ", " << py << ": " << rgba_text(got) << ", want ("
                              << r << ", " << g << ", " << b << ")";
            if (px == 20 && got.g != last_green) {
                distinct_greens++;
                last_green = got.g;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(distinct_greens, 20) << "a gradient down the middle column";
}

// A 4x4 sheet of 3x2-texel cells, each cell drawn on its own: every pixel of
// each quad is that cell's colour, nothing bleeds in from its neighbours, and
// nothing is drawn outside the quad.
TEST_F(TexturedQuads, SheetCellsDrawnOneByOneShowOnlyTheirCell)
{
    auto cell_color = [](int col, int row) {
        return Rgba{(uint8_t)(30 + 60 * col), (uint8_t)(250 - 60 * row),
                    (uint8_t)(((col + 4 * row) * 37) & 255), 255};
    };
    const uint32_t sheet =
        texture_of(image(12, 8, [&](int x, int y) { return cell_color(x / 3, y / 2); }), "sheet");
    const vec2 size = texture_size(sheet);
    ASSERT_EQ(size.x, 12.0f);
    ASSERT_EQ(size.y, 8.0f);
    set_texture_filter(sheet, TEXTURE_FILTER_NEAREST);
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++)
            draw_texture_region(sheet, vec4{3.0f * col, 2.0f * row, 3.0f, 2.0f},
                                vec2{100.0f + 60 * col, 100.0f + 50 * row}, vec2{36.0f, 24.0f},
                                kWhite);
    flush();
    const Screen s = read_screen();
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            SCOPED_TRACE("cell " + std::to_string(col) + ", " + std::to_string(row));
            // Quad 82..117 x 88..111 for cell (0, 0); one pixel of black around.
            const int x0 = 82 + 60 * col;
            const int y0 = 88 + 50 * row;
            EXPECT_EQ(count_not(s, x0, y0, x0 + 36, y0 + 24, cell_color(col, row)), 0);
            const Rgba black{0, 0, 0, 255};
            EXPECT_EQ(count_not(s, x0 - 1, y0 - 1, x0 + 37, y0, black), 0);
            EXPECT_EQ(count_not(s, x0 - 1, y0 + 24, x0 + 37, y0 + 25, black), 0);
            EXPECT_EQ(count_not(s, x0 - 1, y0, x0, y0 + 24, black), 0);
            EXPECT_EQ(count_not(s, x0 + 36, y0, x0 + 37, y0 + 24, black), 0);
        }
}

TEST_F(TexturedQuads, RegionTexcoordsFollowTheRegionInTexels)
{
    const uint32_t sheet = texture_of(pattern(12, 8, RGBA), "sheet");
    struct Case {
        const char* name;
        vec4 region;
        float u0, v0, u1, v1; // at the corners of texcoord 0 and 1
    };
    const Case cases[] = {
        {"cell", vec4{3, 2, 3, 2}, 0.25f, 0.25f, 0.5f, 0.5f},
        {"mirrored_x", vec4{3, 2, -3, 2}, 0.5f, 0.25f, 0.25f, 0.5f},
        {"mirrored_y", vec4{3, 2, 3, -2}, 0.25f, 0.5f, 0.5f, 0.25f},
        {"mirrored_both", vec4{3, 2, -3, -2}, 0.5f, 0.5f, 0.25f, 0.25f},
        {"last_column", vec4{11, 0, 1, 8}, 11.0f / 12.0f, 0.0f, 1.0f, 1.0f},
        {"beyond", vec4{-6, 4, 24, 8}, -0.5f, 0.5f, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flush();
        trace_begin();
        draw_texture_region(sheet, c.region, vec2{100.0f, 200.0f}, vec2{50.0f, 20.0f}, kWhite);
        // No GL call: the slot's texture is bound when the batch is submitted.
        EXPECT_EQ(trace_end(), (std::vector<std::string>{}));
        EXPECT_EQ(static_cast<TextureQuadBatchData*>(texture_quad_batch->data)->slot_textures[0],
                  sheet);
        ASSERT_EQ(texture_quad_batch->vertex_count, 6u);
        const TextureQuadVertex* v = pending(texture_quad_batch);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(v[i].TexCoord.x, texture_quad_texcoords[i].x == 0.0f ? c.u0 : c.u1) << i;
            EXPECT_EQ(v[i].TexCoord.y, texture_quad_texcoords[i].y == 0.0f ? c.v0 : c.v1) << i;
        }
    }
}

// The whole image as a region writes the very vertices of draw_texture, and
// so the same pixels: by centre and size, and by transform.
//
// The background is cleared to a colour that 8 bits hold exactly: Mesa's
// softpipe blends against a clear colour they do not hold in two ways.
// Cleared to (0.2, 0.3, 0.4), green reads back as 76 in every frame, yet a
// cleared pixel under an almost transparent black texel (alpha 3/255) comes
// out 75 (76 x 252/255) in the context's first frame and 76 (76.5 x
// 252/255, the unrounded 0.3) in every later one. With the cat the first
// frame differs from every later one in 4,899 pixels by one step of green,
// whether draw_texture or the region draws them; later frames all agree.
// One draw call before the first clear, even of no vertices, gives the
// first frame the later result; with blending off, or a clear colour of
// whole 8-bit steps, all frames agree. The result thus depends on whether a
// draw call ever preceded the clear, which neither GL state nor the
// framebuffer's contents show: softpipe breaks the GL's rule that the same
// command on the same state gives the same result. llvmpipe blends with 76
// in every frame.
TEST_F(TexturedQuads, WholeImageRegionIsExactlyDrawTexture)
{
    std::string out;
    struct Case {
        const char* name;
        uint32_t texture;
    };
    const Case textures[] = {
        {"cat", load_logged("assets/cat.png", &out)},
        {"odd", texture_of(pattern(3, 5, RGB), "odd")},
        {"wide", texture_of(pattern(7, 1, RGBA), "wide")},
        {"fallback", load_logged(dir.file("missing.png"), &out)},
    };
    const mat4 turned =
        mat4Multiply(mat4Multiply(mat4Scale(301.3f, -177.7f, 1.0f), mat4RotateZ(0.7f)),
                     mat4Translate(401.25f, 299.6f, 0.0f));
    const vec4 tint{0.9f, 0.6f, 1.0f, 0.8f};
    for (const Case& t : textures) {
        SCOPED_TRACE(t.name);
        const vec2 size = texture_size(t.texture);
        const vec4 whole{0.0f, 0.0f, size.x, size.y};
        for (bool by_transform : {false, true}) {
            SCOPED_TRACE(by_transform ? "by transform" : "by centre and size");
            std::vector<TextureQuadVertex> written[2];
            Screen shown[2];
            for (int region = 0; region < 2; region++) {
                glClearColor(51.0f / 255.0f, 77.0f / 255.0f, 102.0f / 255.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                if (by_transform && region)
                    draw_texture_region_trans(t.texture, whole, turned, tint);
                else if (by_transform)
                    draw_texture_trans(t.texture, turned, tint);
                else if (region)
                    draw_texture_region(t.texture, whole, vec2{333.3f, 250.7f},
                                        vec2{-411.5f, 377.25f}, tint);
                else
                    draw_texture(t.texture, vec2{333.3f, 250.7f}, vec2{-411.5f, 377.25f}, tint);
                written[region].assign(pending(texture_quad_batch),
                                       pending(texture_quad_batch) + 6);
                flush();
                shown[region] = read_screen();
            }
            EXPECT_EQ(
                std::memcmp(written[0].data(), written[1].data(), 6 * sizeof(TextureQuadVertex)),
                0);
            EXPECT_TRUE(shown[0].pixels == shown[1].pixels);
            // The pictures are not trivially equal: the texture is on them.
            EXPECT_NE(shown[0].at(333, 250), (Rgba{51, 77, 102, 255}));
        }
    }
}

// A negative width or height shows the same cell mirrored, not its neighbour.
TEST_F(TexturedQuads, NegativeRegionExtentsMirrorTheCell)
{
    const uint32_t sheet = texture_of(image(4, 2, sheet_color), "cells");
    set_texture_filter(sheet, TEXTURE_FILTER_NEAREST);
    struct Case {
        const char* name;
        float width, height;
        bool mirror_x, mirror_y;
    };
    const Case cases[] = {
        {"as_is", 2, 2, false, false},
        {"mirrored_x", -2, 2, true, false},
        {"mirrored_y", 2, -2, false, true},
        {"mirrored_both", -2, -2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        // The second cell, texels 2..3 x 0..1, on 40x40 pixels at 380..419 x 280..319.
        draw_texture_region(sheet, vec4{2, 0, c.width, c.height}, vec2{400.0f, 300.0f},
                            vec2{40.0f, 40.0f}, kWhite);
        flush();
        const Screen s = read_screen();
        for (int by = 0; by < 2; by++)
            for (int bx = 0; bx < 2; bx++) {
                const int tx = 2 + (c.mirror_x ? 1 - bx : bx);
                const int ty = c.mirror_y ? 1 - by : by;
                SCOPED_TRACE("block " + std::to_string(bx) + ", " + std::to_string(by));
                EXPECT_EQ(count_not(s, 380 + 20 * bx, 280 + 20 * by, 400 + 20 * bx, 300 + 20 * by,
                                    sheet_color(tx, ty)),
                          0);
            }
    }
}

// Regions take slots like draw_texture in the same batch: every cell of the
// sheet shares the sheet's slot, whichever call drew it.
TEST_F(TexturedQuads, RegionsShareSlotsAndSubmissionsWithDrawTexture)
{
    ASSERT_EQ(max_textures, 32) << "needs a GL with at least 32 texture units";
    const uint32_t sheet = texture_of(pattern(8, 8, RGBA), "sheet");
    const uint32_t other = texture_of(pattern(2, 2, RGB), "other");
    RenderBatch* b = texture_quad_batch;
    const mat4 transform = mat4Multiply(mat4Scale(10, 10, 1), mat4Translate(50, 50, 0));
    trace_begin();
    for (int i = 0; i < 33; i++) {
        const vec4 cell{(float)(i % 4) * 2, (float)(i / 4 % 4) * 2, 2, 2};
        if (i == 5)
            draw_texture(other, vec2{20, 20}, vec2{8, 8}, kWhite);
        else if (i % 2)
            draw_texture_region_trans(sheet, cell, transform, kWhite);
        else
            draw_texture_region(sheet, cell, vec2{10.0f + i, 10.0f}, vec2{4, 4}, kWhite);
    }
    flush_batch(b);
    std::vector<std::string> calls = trace_end();
    EXPECT_EQ(calls_named(calls, {"glBindTextureUnit", "glNamedBufferSubData", "glDrawArrays"}),
              (std::vector<std::string>{bind(0, sheet), bind(1, other),
                                        "glNamedBufferSubData(" + std::to_string(b->vbo) +
                                            ", 0, 7920, " + trace_ptr(b->vertices) + ")",
                                        draw(198)}));
    std::vector<TextureQuadVertex> gpu(198);
    glGetNamedBufferSubData(b->vbo, 0, 198 * sizeof(TextureQuadVertex), gpu.data());
    for (int i = 0; i < 198; i++)
        ASSERT_EQ(gpu[(size_t)i].TexID, i / 6 == 5 ? 1.0f : 0.0f) << "vertex " << i;
}

TEST(TexturedAssertion, RegionBeforeSetupAbortsWithTheHintAndABadFilterWithItsOwn)
{
    const std::string expression = "texture_quad_batch != NULL && \"texture_quad_batch is null, "
                                   "was setup_textures() called?\"";
    for (const char* scenario :
         {"draw-texture-region-before-setup", "draw-texture-region-trans-before-setup"}) {
        SCOPED_TRACE(scenario);
        ProcessResult r = run_process({SCENARIO_PATH, scenario});
        expect_assertion_failure(r, expression, "draw_texture_region_trans");
        EXPECT_EQ(r.out, "");
    }
    ProcessResult r = run_process({SCENARIO_PATH, "texture-filter-out-of-range"});
    expect_assertion_failure(
        r,
        "(filter == TEXTURE_FILTER_LINEAR || filter == TEXTURE_FILTER_NEAREST) "
        "&& \"filter is not a TextureFilter\"",
        "set_texture_filter");
}

// Batches go out in the order they were created: with the coloured batch
// made first, rectangles drawn after many textured tiles end up under the
// tiles of the frame's last textured submission, unless the tiles are
// flushed before them.
TEST_F(Images, ALaterLayerNeedsTheEarlierLayersBatchFlushedFirst)
{
    Window window = test_window();
    capture_stdout([] {
        setup_quads();
        setup_textures();
    });
    ASSERT_EQ(max_textures, 32);
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
    const Rgba tile{40, 160, 60, 255};
    const uint32_t grass = [&] {
        std::string out;
        const uint32_t t =
            load_logged(write("grass.png", encode_png(solid(2, 2, tile, tile))), &out);
        return t;
    }();
    const Rgba ui{250, 200, 10, 255};
    for (bool flush_tiles : {false, true}) {
        SCOPED_TRACE(flush_tiles ? "tiles flushed first" : "not flushed");
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // 20 x 15 tiles of 40 pixels, twice: two submissions, the first of
        // 416 tiles, the second of 184.
        for (int i = 0; i < 600; i++)
            draw_texture(grass, vec2{20.0f + 40 * (i % 300 % 20), 20.0f + 40 * (i % 300 / 20)},
                         vec2{40.0f, 40.0f}, kWhite);
        if (flush_tiles)
            flush_batch(texture_quad_batch);
        // A bar across the top row and one across the bottom row.
        draw_quad(vec2{400.0f, 20.0f}, vec2{800.0f, 20.0f},
                  vec4{ui.r / 255.0f, ui.g / 255.0f, ui.b / 255.0f, 1});
        draw_quad(vec2{400.0f, 580.0f}, vec2{800.0f, 20.0f},
                  vec4{ui.r / 255.0f, ui.g / 255.0f, ui.b / 255.0f, 1});
        flush();
        // Tile 0 went out with the early submission, before the bars (its
        // second drawing too); tile 299's second drawing with the frame's
        // flush, after them unless flushed first.
        EXPECT_EQ(read_pixel(20, 20), ui);
        EXPECT_EQ(read_pixel(780, 580), flush_tiles ? ui : tile);
        EXPECT_EQ(read_pixel(20, 40), tile);
    }
}

// --- draw_texture_ex ------------------------------------------------------------

namespace
{

TEST_F(View, DrawTextureExWithCentreOriginAndNoTurnIsDrawTextureRegion)
{
    const Texture sheet = gl_texture(4, 2, sheet_texels());
    const vec4 region = {0.0f, 0.0f, 2.0f, 2.0f};
    draw_texture_region(sheet, region, vec2{200.5f, 300.25f}, vec2{101.0f, 63.0f},
                        vec4{1, 1, 1, 1});
    flush();
    const std::vector<Rgba> by_region = read_frame();
    glClear(GL_COLOR_BUFFER_BIT);
    draw_texture_ex(sheet, region, vec2{200.5f, 300.25f}, vec2{101.0f, 63.0f}, 0.0f,
                    vec2{50.5f, 31.5f}, vec4{1, 1, 1, 1});
    flush();
    EXPECT_TRUE(read_frame() == by_region);
}

TEST_F(View, DrawTextureExTurnsTheRegionAboutItsOrigin)
{
    const Texture sheet = gl_texture(4, 2, sheet_texels());
    const float pi = 3.14159265358979f;
    struct Case {
        float rotation;
        vec2 origin;
    } cases[] = {
        {0.0f, {0.0f, 0.0f}},     {pi / 2, {0.0f, 0.0f}},   {pi, {40.0f, 20.0f}},
        {-pi / 4, {80.0f, 0.0f}}, {pi / 6, {13.0f, 31.0f}}, {3 * pi / 2, {80.0f, 40.0f}},
    };
    const vec2 pos = {400.0f, 300.0f};
    const vec2 size = {80.0f, 40.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        glClear(GL_COLOR_BUFFER_BIT);
        draw_texture_ex(sheet, vec4{0.0f, 0.0f, 2.0f, 2.0f}, pos, size, c.rotation, c.origin,
                        vec4{1, 1, 1, 1});
        flush();
        // The centre of each quarter of the quad, from its top-left corner,
        // turned about the origin (clockwise on screen for a positive angle).
        for (int q = 0; q < 4; q++) {
            const double lx = size.x * (0.25 + 0.5 * (q % 2)) - c.origin.x;
            const double ly = size.y * (0.25 + 0.5 * (q / 2)) - c.origin.y;
            const double cs = std::cos((double)c.rotation), sn = std::sin((double)c.rotation);
            const int x = (int)std::floor(pos.x + cs * lx - sn * ly);
            const int y = (int)std::floor(pos.y + sn * lx + cs * ly);
            EXPECT_EQ(read_pixel(x, y), kQuarter[q]) << "quarter " << q << " at " << x << "," << y;
        }
    }
}

} // namespace
