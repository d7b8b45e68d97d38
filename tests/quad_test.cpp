// Coloured quads: set-up output and layout, the vertices written, the batch
// limit, what reaches the screen, and the missing-set-up assertion.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include "gl_trace.h"
#include <batch2d/quad.h>
#include "support.h"
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 600;

const QuadVertex* pending(const RenderBatch* batch)
{
    return static_cast<const QuadVertex*>(batch->vertices);
}

// A window, the quad batch and a camera on binding 0, with a black screen.
class QuadScene : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        capture_stdout([] { setup_quads(); });
        camera = create_camera(vec2{0.0f, 0.0f});
        buffer = create_uniform_buffer(sizeof(CameraMatrices));
        upload_camera();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void upload_camera()
    {
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
    }

    Window window = nullptr;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
};

// Colours of exact 8-bit values, so opaque pixels compare exactly.
vec4 color8(int r, int g, int b) { return vec4{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

} // namespace

TEST(QuadSetup, PrintsFragmentFirstCompileThenVertexFirstAttachLinkDelete)
{
    test_window();
    std::string out = capture_stdout([] { setup_quads(); });
    std::vector<std::string> lines = split_lines(out);
    ASSERT_EQ(lines.size(), 7u) << out;

    int frag = 0;
    int vert = 0;
    ASSERT_EQ(
        sscanf(lines[0].c_str(), "[Shader %d, assets/quad.frag] Compiled successfully", &frag), 1)
        << lines[0];
    ASSERT_EQ(
        sscanf(lines[1].c_str(), "[Shader %d, assets/quad.vert] Compiled successfully", &vert), 1)
        << lines[1];
    ASSERT_NE(quad_batch, nullptr);
    int program = (int)quad_batch->shader;
    auto line = [](const char* format, int a, int b = 0) {
        char buf[128];
        snprintf(buf, sizeof buf, format, a, b);
        return std::string(buf);
    };
    std::vector<std::string> expected = {
        line("[Shader %d, assets/quad.frag] Compiled successfully", frag),
        line("[Shader %d, assets/quad.vert] Compiled successfully", vert),
        line("[Shader %d] Attached to program %d", vert, program),
        line("[Shader %d] Attached to program %d", frag, program),
        line("[Program %d] Linked successfully", program),
        line("[Shader %d] Deleted successfully", vert),
        line("[Shader %d] Deleted successfully", frag),
    };
    EXPECT_EQ(lines, expected);

    // The names in the lines are the program's shaders, of the types claimed.
    GLint type = 0;
    glGetShaderiv((GLuint)frag, GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_FRAGMENT_SHADER);
    glGetShaderiv((GLuint)vert, GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_VERTEX_SHADER);
    GLint linked = 0;
    glGetProgramiv((GLuint)program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

TEST(QuadSetup, BatchHolds2500VerticesOfPositionThenColourWithStride28)
{
    test_window();
    trace_begin();
    capture_stdout([] { setup_quads(); });
    std::vector<std::string> calls = trace_end();
    ASSERT_NE(quad_batch, nullptr);
    const RenderBatch* b = quad_batch;

    EXPECT_EQ(b->vertex_size, 28u);
    EXPECT_EQ(b->max_vertices, 2500u);
    EXPECT_EQ(b->vertex_count, 0u);
    EXPECT_EQ(b->data, nullptr);
    EXPECT_EQ(b->flush_callback, nullptr);
    EXPECT_NE(b->shader, 0u);
    ASSERT_GE(batches.size, 1u);
    EXPECT_EQ(batches.data[batches.size - 1], b);

    const std::string vao = std::to_string(b->vao);
    const std::string vbo = std::to_string(b->vbo);
    std::vector<std::string> expected = {
        "glNamedBufferStorage(" + vbo + ", 70000, null, 256)",
        "glEnableVertexArrayAttrib(" + vao + ", 0)",
        "glVertexArrayAttribFormat(" + vao + ", 0, 3, 5126, 0, 0)",
        "glVertexArrayAttribBinding(" + vao + ", 0, 0)",
        "glEnableVertexArrayAttrib(" + vao + ", 1)",
        "glVertexArrayAttribFormat(" + vao + ", 1, 4, 5126, 0, 12)",
        "glVertexArrayAttribBinding(" + vao + ", 1, 0)",
        "glVertexArrayVertexBuffer(" + vao + ", 0, " + vbo + ", 0, 28)",
    };
    EXPECT_EQ(calls_named(calls, {"glNamedBufferStorage", "glEnableVertexArrayAttrib",
                                  "glVertexArrayAttribFormat", "glVertexArrayAttribBinding",
                                  "glVertexArrayVertexBuffer"}),
              expected);
    // The fragment shader is created first.
    EXPECT_EQ(calls_named(calls, {"glCreateShader"}),
              (std::vector<std::string>{"glCreateShader(35632)", "glCreateShader(35633)"}));
}

TEST_F(QuadScene, DrawQuadWritesCornersScaledAroundCentreWithoutGlCalls)
{
    const vec4 c{0.25f, -2.0f, 7.5f, 0.125f}; // written unchanged, even out of range
    trace_begin();
    draw_quad(vec2{100.0f, 50.0f}, vec2{20.0f, 10.0f}, c);
    std::vector<std::string> calls = trace_end();
    EXPECT_TRUE(calls.empty()) << calls.front();

    ASSERT_EQ(quad_batch->vertex_count, 6u);
    const float expected[6][3] = {{90, 55, 0}, {90, 45, 0},  {110, 45, 0},
                                  {90, 55, 0}, {110, 45, 0}, {110, 55, 0}};
    const QuadVertex* v = pending(quad_batch);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_EQ(v[i].Position.x, expected[i][0]);
        EXPECT_EQ(v[i].Position.y, expected[i][1]);
        EXPECT_EQ(v[i].Position.z, expected[i][2]);
        EXPECT_EQ(std::memcmp(&v[i].Color, &c, sizeof c), 0);
    }
    EXPECT_EQ(quad_batch->vertex_ptr, (const void*)(v + 6));
}

TEST_F(QuadScene, DrawQuadTransWithIdentityWritesUnitSquareAfterPendingQuads)
{
    draw_quad(vec2{1.0f, 2.0f}, vec2{3.0f, 4.0f}, vec4{1, 1, 1, 1});
    const vec4 c{0.1f, 0.2f, 0.3f, 0.4f};
    draw_quad_trans(mat4Identity(), c);

    ASSERT_EQ(quad_batch->vertex_count, 12u);
    const float unit[6][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f},
                              {-0.5f, 0.5f}, {0.5f, -0.5f},  {0.5f, 0.5f}};
    const QuadVertex* v = pending(quad_batch) + 6;
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_EQ(v[i].Position.x, unit[i][0]);
        EXPECT_EQ(v[i].Position.y, unit[i][1]);
        EXPECT_EQ(v[i].Position.z, 0.0f);
        EXPECT_EQ(std::memcmp(&v[i].Color, &c, sizeof c), 0);
        EXPECT_EQ(quad_vertex_positions[i].x, unit[i][0]);
        EXPECT_EQ(quad_vertex_positions[i].y, unit[i][1]);
        EXPECT_EQ(quad_vertex_positions[i].z, 0.0f);
    }
}

// --- every vertex is its table entry under the transform ------------------------

namespace
{

// A matrix from its fields in the order of their numbers: m[i] is field mi.
mat4 fields(const std::array<float, 16>& m)
{
    return mat4{m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
}

struct TransformCase {
    const char* name;
    mat4 transform;
};

std::vector<TransformCase> transform_cases()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Field mi is row i mod 4, column i div 4: m4 shears x by y.
    std::array<float, 16> shear = {1.0f,  -0.0f, -0.0f, 0.0f, 0.75f, 1.0f,  -0.0f, 0.0f,
                                   -0.0f, -0.0f, 1.0f,  0.0f, -0.0f, -0.0f, -0.0f, 1.0f};
    std::array<float, 16> nan_m0 = {nan,  0.0f, 0.0f, 0.0f, 0.0f,  1.0f,  0.0f, 0.0f,
                                    0.0f, 0.0f, 1.0f, 0.0f, 10.0f, 20.0f, 0.0f, 1.0f};
    std::array<float, 16> inf_m8 = nan_m0;
    inf_m8[0] = 2.0f;
    inf_m8[8] = inf; // times z = 0: NaN in x
    std::array<float, 16> all_negative_zero;
    all_negative_zero.fill(-0.0f);
    return {
        {"rotation + translation",
         mat4Multiply(mat4RotateZ(0.6f), mat4Translate(123.25f, -45.5f, 0.0f))},
        {"arbitrary axis with scale",
         mat4Multiply(mat4Scale(3.0f, 0.5f, 7.0f),
                      mat4Rotate(vec3Normalize(vec3{1.0f, -2.0f, 3.0f}), 1.1f))},
        {"shear with -0", fields(shear)},
        {"NaN in m0", fields(nan_m0)},
        {"inf in m8", fields(inf_m8)},
        {"all -0", fields(all_negative_zero)},
    };
}

std::vector<uint32_t> position_bits(vec3 v) { return float_bits(&v, 3); }

// The positions of the six vertices the last quad wrote into batch, whose
// vertices are vertex_size bytes and start with their position.
std::vector<vec3> last_quad_positions(const RenderBatch* batch)
{
    std::vector<vec3> out;
    const char* first =
        (const char*)batch->vertices + (batch->vertex_count - 6) * batch->vertex_size;
    for (int i = 0; i < 6; i++) {
        vec3 p;
        std::memcpy(&p, first + i * batch->vertex_size, sizeof p);
        out.push_back(p);
    }
    return out;
}

struct DrawEntry {
    const char* name;
    RenderBatch* (*batch)();
    void (*draw)(mat4 transform);
};

const vec4 kWhiteTint{1.0f, 1.0f, 1.0f, 1.0f};

const DrawEntry kDrawEntries[] = {
    {"batch_draw_quad", [] { return quad_batch; },
     [](mat4 t) { batch_draw_quad(quad_batch, t, kWhiteTint); }},
    {"batch_draw_texture", [] { return texture_quad_batch; },
     [](mat4 t) { batch_draw_texture(texture_quad_batch, 0, t, kWhiteTint); }},
    // Texture regions go through the same vertex writer with coordinates of their own.
    {"draw_texture_region_trans", [] { return texture_quad_batch; },
     [](mat4 t) {
         draw_texture_region_trans(0, vec4{0, 0, 1, 1}, t, kWhiteTint);
     }},
};

// Both quad batches.
class QuadVertexTable : public testing::Test
{
  protected:
    void SetUp() override
    {
        test_window();
        capture_stdout([] {
            setup_quads();
            setup_textures();
        });
    }
};

// Float arithmetic rounded once per step, worked in double: a product of
// two floats is exact in double (24 + 24 bits), and a sum is checked to be
// exact there before its one rounding to float, so each step is the float
// operation itself, without the float operations of the code under test.
float product(float a, float b) { return (float)((double)a * (double)b); }

float sum(float a, float b)
{
    const double s = (double)a + (double)b;
    EXPECT_TRUE(s - a == b && s - b == a) << a << " + " << b << " is not exact in double";
    return (float)s;
}

// One coordinate of a corner (x, y, 0) under the row (a, b, c, d) of a
// transform: ((a x + b y) + c 0) + d, summed left to right.
float corner_coordinate(float a, float b, float c, float d, float x, float y)
{
    return sum(sum(sum(product(a, x), product(b, y)), product(c, 0.0f)), d);
}

struct CornerCase {
    const char* name;
    std::array<float, 16> fields; // m0 ... m15
};

// Corner cases: the fields written out, so no matrix code enters them.
const CornerCase kCornerCases[] = {
    {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"scale 3 by -0.25", {3, 0, 0, 0, 0, -0.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    // 30 degrees: cos is the float nearest sqrt(3) / 2, so the sums round.
    {"rotation by 30 degrees",
     {0x1.bb67aep-1f, 0.5f, 0, 0, -0.5f, 0x1.bb67aep-1f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    // Terms of 0.75 beside 2^24, where the float spacing is 1 below and 2
    // above: adding the translation before the terms rounds otherwise.
    {"translation by 2^24 with a turn and scale",
     {1.5f, -1.5f, 0, 0, 1.5f, 1.5f, 0, 0, 0, 0, 1, 0, 16777216.0f, -16777216.0f, 0, 1}},
};

} // namespace

TEST_F(QuadVertexTable, EveryVertexIsVec3TransformOfItsTableEntryBitForBit)
{
    for (const DrawEntry& entry : kDrawEntries) {
        for (const TransformCase& c : transform_cases()) {
            SCOPED_TRACE(std::string(entry.name) + ", " + c.name);
            entry.draw(c.transform);
            const std::vector<vec3> got = last_quad_positions(entry.batch());
            for (int i = 0; i < 6; i++)
                EXPECT_EQ(position_bits(got[i]),
                          position_bits(vec3Transform(quad_vertex_positions[i], c.transform)))
                    << "vertex " << i;
        }
    }
}

// Every writer's six vertices are the unit square's four corners under the
// transform, rounded as the vertex transform rounds: ((m0 x + m4 y) + m8 z)
// + m12 per coordinate, bit for bit, with the first and third corner
// repeated for the second triangle. The translation case changes in 4 of
// its 8 coordinates when the translation is added first, and in 4 when the
// sum is grouped from the right.
TEST_F(QuadVertexTable, EveryWriterPutsTheFourCornersAsTheVertexTransformRoundsThem)
{
    const float corner[4][2] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
    const int vertex_corner[6] = {0, 1, 2, 0, 2, 3};
    for (const CornerCase& c : kCornerCases) {
        const std::array<float, 16>& m = c.fields;
        vec3 expected[4];
        for (int k = 0; k < 4; k++) {
            const float x = corner[k][0], y = corner[k][1];
            expected[k] = vec3{corner_coordinate(m[0], m[4], m[8], m[12], x, y),
                               corner_coordinate(m[1], m[5], m[9], m[13], x, y),
                               corner_coordinate(m[2], m[6], m[10], m[14], x, y)};
        }
        for (const DrawEntry& entry : kDrawEntries) {
            SCOPED_TRACE(std::string(entry.name) + ", " + c.name);
            entry.draw(fields(m));
            const std::vector<vec3> got = last_quad_positions(entry.batch());
            for (int i = 0; i < 6; i++)
                EXPECT_EQ(position_bits(got[i]), position_bits(expected[vertex_corner[i]]))
                    << "vertex " << i;
        }
    }
    // The translation case's corners, worked by hand: at (0.5, 0.5) x is
    // 1.5 + 2^24 = 16777217.5, which rounds to 16777218 (2^24 + 0.75 first
    // would round to 2^24 and stay there).
    const float x_at_top_right = corner_coordinate(1.5f, 1.5f, 0.0f, 16777216.0f, 0.5f, 0.5f);
    EXPECT_EQ(x_at_top_right, 16777218.0f);
    const float y_at_bottom_right = corner_coordinate(-1.5f, 1.5f, 0.0f, -16777216.0f, 0.5f, -0.5f);
    EXPECT_EQ(y_at_bottom_right, -16777218.0f);
}

TEST_F(QuadScene, Holds416QuadsAndThe417thSubmitsThemFirst)
{
    RenderBatch* b = quad_batch;
    trace_begin();
    for (int i = 0; i < 416; i++)
        draw_quad(vec2{(float)i, 0.0f}, vec2{1.0f, 1.0f}, vec4{1, 0, 0, 1});
    std::vector<std::string> calls = trace_end();
    EXPECT_TRUE(calls.empty()) << calls.size() << " GL calls, first " << calls.front();
    EXPECT_EQ(b->vertex_count, 2496u);
    EXPECT_EQ(b->stats.draw_calls, 0u);
    EXPECT_EQ(b->stats.total_verts, 0u);

    const vec4 last{0, 1, 0, 1};
    trace_begin();
    draw_quad(vec2{500.0f, 60.0f}, vec2{2.0f, 4.0f}, last);
    calls = trace_end();
    const std::string vao = std::to_string(b->vao);
    std::vector<std::string> expected = {
        "glUseProgram(" + std::to_string(b->shader) + ")",
        "glNamedBufferSubData(" + std::to_string(b->vbo) + ", 0, 69888, " + trace_ptr(b->vertices) +
            ")",
        "glBindVertexArray(" + vao + ")",
        "glDrawArrays(4, 0, 2496)",
        "glBindVertexArray(0)",
        "glUseProgram(0)",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(b->stats.draw_calls, 1u);
    EXPECT_EQ(b->stats.total_verts, 2496u);

    // The 417th quad is now the only one, at the start of the array.
    ASSERT_EQ(b->vertex_count, 6u);
    const QuadVertex* v = pending(b);
    EXPECT_EQ(v[0].Position.x, 499.0f);
    EXPECT_EQ(v[0].Position.y, 62.0f);
    EXPECT_EQ(v[5].Position.x, 501.0f);
    EXPECT_EQ(v[5].Position.y, 62.0f);
    EXPECT_EQ(std::memcmp(&v[2].Color, &last, sizeof last), 0);
    EXPECT_EQ(b->vertex_ptr, (const void*)(v + 6));
}

// Each quad covers exactly the pixels whose centres lie inside it; y grows
// downwards from the top-left corner.
TEST_F(QuadScene, FillsExactlyThePixelsOfItsRectangle)
{
    struct Case {
        vec2 pos, size;
        int left, top, right, bottom; // inclusive pixel bounds
        Rgba color;
    };
    const Case cases[] = {
        {{100, 50}, {20, 10}, 90, 45, 109, 54, {255, 128, 0, 255}},
        {{5, 5}, {10, 10}, 0, 0, 9, 9, {10, 200, 30, 255}}, // the top-left corner
        {{400.5f, 300.5f}, {1, 1}, 400, 300, 400, 300, {40, 50, 255, 255}},
        {{700, 500}, {-60, 40}, 670, 480, 729, 519, {255, 255, 255, 255}}, // mirrored
        {{790, 595}, {20, 10}, 780, 590, 799, 599, {77, 0, 177, 255}},     // bottom-right
    };
    const Rgba background{0, 0, 0, 255};
    for (const Case& c : cases)
        draw_quad(c.pos, c.size,
                  vec4{c.color.r / 255.0f, c.color.g / 255.0f, c.color.b / 255.0f, 1.0f});
    flush();

    for (const Case& c : cases) {
        SCOPED_TRACE("quad at " + std::to_string(c.pos.x) + ", " + std::to_string(c.pos.y));
        const int mid_x = (c.left + c.right) / 2;
        const int mid_y = (c.top + c.bottom) / 2;
        const int inside[][2] = {{mid_x, mid_y},     {c.left, mid_y},   {c.right, mid_y},
                                 {mid_x, c.top},     {mid_x, c.bottom}, {c.left, c.top},
                                 {c.right, c.bottom}};
        for (const auto& p : inside)
            EXPECT_TRUE(near_rgb(read_pixel(p[0], p[1]), c.color, 0))
                << "inside at " << p[0] << ", " << p[1] << ": "
                << rgba_text(read_pixel(p[0], p[1]));
        const int outside[][2] = {
            {c.left - 1, mid_y}, {c.right + 1, mid_y}, {mid_x, c.top - 1}, {mid_x, c.bottom + 1}};
        for (const auto& p : outside) {
            if (p[0] < 0 || p[0] >= kWidth || p[1] < 0 || p[1] >= kHeight)
                continue;
            EXPECT_TRUE(near_rgb(read_pixel(p[0], p[1]), background, 0))
                << "outside at " << p[0] << ", " << p[1] << ": "
                << rgba_text(read_pixel(p[0], p[1]));
        }
    }
}

TEST_F(QuadScene, CameraPositionMovesDrawingRightAndDown)
{
    camera->position.x = 30.0f;
    camera->position.y = 20.0f;
    upload_camera();
    draw_quad(vec2{100, 50}, vec2{20, 10}, color8(255, 0, 0));
    flush();
    // Pixels 90..109 x 45..54, moved by (30, 20).
    EXPECT_TRUE(near_rgb(read_pixel(120, 65), Rgba{255, 0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(139, 74), Rgba{255, 0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(119, 65), Rgba{0, 0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(120, 64), Rgba{0, 0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(140, 74), Rgba{0, 0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(139, 75), Rgba{0, 0, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(100, 50), Rgba{0, 0, 0, 255}, 0));
}

TEST_F(QuadScene, LaterQuadBlendsOverEarlierWithSourceAlpha)
{
    const vec4 under{0.8f, 0.4f, 0.2f, 1.0f};
    const vec4 over{0.1f, 0.6f, 1.0f, 0.3f};
    draw_quad(vec2{200, 200}, vec2{100, 100}, under); // 150..249
    draw_quad(vec2{260, 200}, vec2{100, 100}, over);  // 210..309
    flush();

    auto blend = [](float src, float a, float dst) { return src * a + dst * (1.0f - a); };
    struct Probe {
        int x, y;
        float r, g, b;
    };
    const Probe probes[] = {
        {160, 200, under.x, under.y, under.z}, // under alone
        {230, 200, blend(over.x, over.w, under.x), blend(over.y, over.w, under.y),
         blend(over.z, over.w, under.z)}, // overlap
        {290, 200, blend(over.x, over.w, 0), blend(over.y, over.w, 0),
         blend(over.z, over.w, 0)}, // over black
    };
    for (const Probe& p : probes) {
        Rgba got = read_pixel(p.x, p.y);
        SCOPED_TRACE("at x " + std::to_string(p.x) + ": " + rgba_text(got));
        EXPECT_NEAR(got.r, p.r * 255.0f, 1.0f);
        EXPECT_NEAR(got.g, p.g * 255.0f, 1.0f);
        EXPECT_NEAR(got.b, p.b * 255.0f, 1.0f);
    }
}

// Under the perspective camera a quad at z = 0 lands where projection * view
// puts its corners; world y points up.
TEST_F(QuadScene, PerspectiveCameraPlacesQuadWhereItsMatricesPredict)
{
    camera->projection = CAMERA_PERSPECTIVE;
    upload_camera();
    const vec2 pos{0.5f, 0.35f};
    const vec2 size{0.8f, 0.6f};
    draw_quad(pos, size, color8(0, 255, 0));
    flush();

    // Column-major: entry (row r, column c) is element 4c + r.
    const float* view = reinterpret_cast<const float*>(&camera->m->view);
    const float* proj = reinterpret_cast<const float*>(&camera->m->projection);
    auto to_window = [&](double x, double y, double* wx, double* wy) {
        double p[4] = {x, y, 0.0, 1.0};
        double e[4];
        double c[4];
        for (int r = 0; r < 4; r++) {
            e[r] = 0;
            for (int k = 0; k < 4; k++)
                e[r] += (double)view[4 * k + r] * p[k];
        }
        for (int r = 0; r < 4; r++) {
            c[r] = 0;
            for (int k = 0; k < 4; k++)
                c[r] += (double)proj[4 * k + r] * e[k];
        }
        *wx = (c[0] / c[3] + 1.0) * 0.5 * kWidth;
        *wy = (1.0 - c[1] / c[3]) * 0.5 * kHeight;
    };
    double left, top, right, bottom;
    to_window(pos.x - size.x / 2, pos.y + size.y / 2, &left, &top);
    to_window(pos.x + size.x / 2, pos.y - size.y / 2, &right, &bottom);
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    // Wholly right of and above the window's centre, as world +x and +y predict.
    EXPECT_GT(left, kWidth / 2.0 + 10);
    EXPECT_LT(bottom, kHeight / 2.0 - 10);

    const Region pixels = read_region(0, 0, kWidth, kHeight);
    int inside = 0;
    int checked = 0;
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            const double margin =
                std::fmin(std::fmin(cx - left, right - cx), std::fmin(cy - top, bottom - cy));
            if (std::fabs(margin) < 0.25)
                continue; // too close to an edge to call
            const Rgba want = margin > 0 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 255};
            const Rgba got = pixels.at(x, y);
            checked++;
            inside += margin > 0;
            if (!near_rgb(got, want, 0)) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << rgba_text(got) << ", want "
                              << rgba_text(want);
                return;
            }
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(checked, kWidth * kHeight - 4000);
}

TEST_F(QuadScene, FrameOfTenThousandQuadsDrawsEveryOne)
{
    // 200 x 50 cells of 4 x 3 pixels, each its own colour.
    constexpr int kColumns = 200;
    constexpr int kRows = 50;
    auto cell_color = [](int i) {
        return Rgba{(uint8_t)(i & 255), (uint8_t)(10 + 6 * (i >> 8)), (uint8_t)(255 - i % 97), 255};
    };
    trace_begin();
    for (int i = 0; i < kColumns * kRows; i++) {
        const int col = i % kColumns;
        const int row = i / kColumns;
        const Rgba c = cell_color(i);
        draw_quad(vec2{col * 4 + 2.0f, row * 3 + 1.5f}, vec2{4.0f, 3.0f},
                  vec4{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f});
    }
    flush();
    std::vector<std::string> calls = trace_end();
    // 24 full submissions of 416 quads, then the remaining 16 at the flush.
    std::vector<std::string> draws = calls_named(calls, {"glDrawArrays"});
    ASSERT_EQ(draws.size(), 25u);
    for (size_t i = 0; i < 24; i++)
        EXPECT_EQ(draws[i], "glDrawArrays(4, 0, 2496)");
    EXPECT_EQ(draws[24], "glDrawArrays(4, 0, 96)");

    const Region pixels = read_region(0, 0, kWidth, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            const int row = y / 3;
            const Rgba want = row < kRows ? cell_color(row * kColumns + x / 4) : Rgba{0, 0, 0, 255};
            const Rgba got = pixels.at(x, y);
            if (!near_rgb(got, want, 0) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << rgba_text(got) << ", want "
                              << rgba_text(want);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The check is active in the default (release) build and names the missing call.
TEST(QuadAssertion, DrawingBeforeSetupAbortsWithTheHint)
{
    const std::string expression =
        "quad_batch != NULL && \"quad_batch is null, was setup_quads() called?\"";
    for (const char* scenario : {"draw-quad-before-setup", "draw-quad-trans-before-setup"}) {
        SCOPED_TRACE(scenario);
        ProcessResult r = run_process({SCENARIO_PATH, scenario});
        expect_assertion_failure(r, expression, "draw_quad_trans");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}
