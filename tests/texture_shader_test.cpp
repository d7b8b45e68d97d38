// The textured quads' fragment shader on the real GL: both ways it selects a
// quad's texture (the subgroup waterfall where the GL offers
// GL_ARB_shader_ballot, the switch over constant indices elsewhere), which
// one each build of the file runs, and every pixel they draw.
#include <glad/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include "gl_trace.h"
#include <batch2d/shaders.h>
#include "support.h"
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

const int W = 800;
const int H = 600;
const Rgba kBlack{0, 0, 0, 255};
const Rgba kPoison{255, 0, 255, 255};
const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

std::string shipped_source()
{
    std::ifstream in(std::string(SOURCE_DIR) + "/assets/texture.frag");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good()) << "cannot read assets/texture.frag";
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The same source with the switch fallback forced: the macro goes right
// after the #version line, where the file's selection tests it.
std::string forced_switch(const std::string& source)
{
    std::vector<std::string> lines = lines_of(source);
    EXPECT_EQ(lines.at(0).rfind("#version", 0), 0u) << lines.at(0);
    lines.insert(lines.begin() + 1, "#define BATCH2D_TEXTURE_SWITCH");
    return joined(lines);
}

// The selection in the file: the line numbers of its #if (the ballot path
// follows), its #else (the switch path follows) and its #endif. It is the
// #if on GL_ARB_shader_ballot that has an #else; the one that only enables
// the extension has none.
struct Selection {
    size_t if_line = 0, else_line = 0, endif_line = 0;
};

bool starts_with_directive(const std::string& line, const char* directive)
{
    size_t at = line.find_first_not_of(" \t");
    return at != std::string::npos && line.compare(at, strlen(directive), directive) == 0;
}

Selection find_selection(const std::vector<std::string>& lines)
{
    for (size_t i = 0; i < lines.size(); i++) {
        if (!starts_with_directive(lines[i], "#if") ||
            lines[i].find("GL_ARB_shader_ballot") == std::string::npos)
            continue;
        Selection s;
        s.if_line = i;
        int depth = 0;
        for (size_t j = i + 1; j < lines.size(); j++) {
            if (starts_with_directive(lines[j], "#if")) // #if, #ifdef, #ifndef
                depth++;
            else if (depth > 0 && starts_with_directive(lines[j], "#endif"))
                depth--;
            else if (depth == 0 && starts_with_directive(lines[j], "#else"))
                s.else_line = j;
            else if (depth == 0 && starts_with_directive(lines[j], "#endif")) {
                s.endif_line = j;
                break;
            }
        }
        if (s.else_line != 0 && s.endif_line != 0)
            return s;
    }
    ADD_FAILURE() << "texture.frag has no #if on GL_ARB_shader_ballot with an #else and an #endif";
    return Selection{};
}

enum Path { BALLOT, SWITCH };
const char* path_name(Path p) { return p == BALLOT ? "ballot" : "switch"; }

std::string region(const std::string& source, Path path)
{
    const std::vector<std::string> lines = lines_of(source);
    const Selection s = find_selection(lines);
    if (s.endif_line == 0)
        return "";
    const size_t from = path == BALLOT ? s.if_line + 1 : s.else_line + 1;
    const size_t to = path == BALLOT ? s.else_line : s.endif_line;
    return joined(std::vector<std::string>(lines.begin() + (long)from, lines.begin() + (long)to));
}

// The source with one path's body replaced by a sample_slot that returns
// magenta whatever the slot: the output shows whether that path ran. The
// magenta depends on the fragment's position (always true, but not known
// when compiling), so the shader is not a constant colour: llvmpipe's 8-bit
// rectangle path, taken in a window without depth and stencil, drew nothing
// at all for a constant one here, which hides which path ran.
std::string poisoned(const std::string& source, Path path)
{
    std::vector<std::string> lines = lines_of(source);
    const Selection s = find_selection(lines);
    if (s.endif_line == 0)
        return source;
    const size_t from = path == BALLOT ? s.if_line + 1 : s.else_line + 1;
    const size_t to = path == BALLOT ? s.else_line : s.endif_line;
    lines.erase(lines.begin() + (long)from, lines.begin() + (long)to);
    lines.insert(lines.begin() + (long)from,
                 "vec4 sample_slot(int slot, vec2 uv)\n"
                 "{\n"
                 "    return gl_FragCoord.x >= 0.0 ? vec4(1.0, 0.0, 1.0, 1.0) : vec4(0.0);\n"
                 "}");
    return joined(lines);
}

// The source with main's slot replaced by one that changes from pixel to
// pixel, so that one subgroup holds many slots and the waterfall goes round
// once per slot. The slot is the quad's plus x + 5y (GL window coordinates).
std::string slot_per_pixel(const std::string& source)
{
    std::string s = source;
    const std::string call = "sample_slot(int(v_slot + 0.5), v_texcoord)";
    const size_t at = s.find(call);
    EXPECT_NE(at, std::string::npos) << "main of texture.frag no longer calls " << call;
    EXPECT_EQ(s.find(call, at + 1), std::string::npos) << call << " twice in texture.frag";
    s.replace(at, call.size(), "sample_slot(pixel_slot(), v_texcoord)");
    const size_t main_at = s.find("void main()");
    EXPECT_NE(main_at, std::string::npos);
    s.insert(main_at, "int pixel_slot()\n"
                      "{\n"
                      "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
                      "    return (int(v_slot + 0.5) + p.x + 5 * p.y) % 32;\n"
                      "}\n\n");
    return s;
}

bool gl_has_extension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++)
        if (strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, (GLuint)i)), name) ==
            0)
            return true;
    return false;
}

// What the whole window shows, row 0 at the top.
struct Frame {
    std::vector<Rgba> px = std::vector<Rgba>((size_t)W * H, kBlack);
    Rgba& at(int x, int y) { return px[(size_t)y * W + (size_t)x]; }
    Rgba at(int x, int y) const { return px[(size_t)y * W + (size_t)x]; }
    // Fills the pixels whose centres lie in x0..x0+w, y0..y0+h (whole numbers).
    void fill(int x0, int y0, int w, int h, Rgba c)
    {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, H); y++)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, W); x++)
                at(x, y) = c;
    }
};

Frame read_frame()
{
    Frame f;
    f.px = read_region(0, 0, W, H, H).pixels;
    return f;
}

std::string text_of(Rgba c)
{
    char buf[40];
    snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return buf;
}

// Every channel of every pixel equal, or within `tolerance` steps; a
// failure names how many differ and the first few.
::testing::AssertionResult same_frames(const Frame& got, const Frame& want, int tolerance = 0)
{
    auto near = [tolerance](Rgba a, Rgba b) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
    };
    int wrong = 0;
    std::string first;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (!near(got.at(x, y), want.at(x, y)) && wrong++ < 5)
                first += "\n  " + std::to_string(x) + ", " + std::to_string(y) + ": " +
                         text_of(got.at(x, y)) + ", want " + text_of(want.at(x, y));
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, first:" << first;
}

// Distinct, opaque, never black or magenta.
Rgba slot_color(int i)
{
    return Rgba{(uint8_t)(i * 8), (uint8_t)(255 - i * 7), (uint8_t)((i * 77) & 255), 255};
}

uint32_t texture_from(int width, int height, const std::vector<Rgba>& texels, GLenum filter)
{
    uint32_t name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, (GLint)filter);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, (GLint)filter);
    glTextureStorage2D(name, 1, GL_RGBA8, width, height);
    glTextureSubImage2D(name, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

// The textured batch with the shipped shader, a camera in window units on
// binding 0, a black screen and 32 solid-colour textures.
class TextureShader : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        capture_stdout([] { setup_textures(); });
        ASSERT_EQ(max_textures, 32);
        Camera* camera = create_camera(vec2{0.0f, 0.0f});
        update_camera(camera, window);
        set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 32; i++)
            solid.push_back(texture_from(1, 1, {slot_color(i)}, GL_NEAREST));
        ballot = gl_has_extension("GL_ARB_shader_ballot");
        // llvmpipe offers the extension, so there the ballot path is really
        // the shipped one and both paths are covered; softpipe lacks it, and
        // there the shipped file takes the switch.
        const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (renderer.find("llvmpipe") != std::string::npos) {
            ASSERT_TRUE(ballot) << renderer << " does not report GL_ARB_shader_ballot";
        }
    }

    // Textured quads draw with this fragment source from now on.
    void use_fragment(const std::string& source)
    {
        capture_stdout([&] {
            uint32_t fragment =
                compile_shader_text("texture.frag copy", source.c_str(), GL_FRAGMENT_SHADER);
            uint32_t vertex = compile_shader("assets/texture.vert", GL_VERTEX_SHADER);
            const uint32_t program = load_shader_program(vertex, fragment, 0);
            // Whatever number of slots a submission takes, whatever its tints.
            TextureQuadBatchData* data =
                static_cast<TextureQuadBatchData*>(texture_quad_batch->data);
            for (uint32_t& each : data->programs)
                each = program;
            texture_quad_batch->shader = program;
        });
    }

    // Draws a w x h rectangle with its top-left corner at (x0, y0).
    static void rect(uint32_t texture, float x0, float y0, float w, float h, vec4 tint = kWhite)
    {
        draw_texture(texture, vec2{x0 + w / 2.0f, y0 + h / 2.0f}, vec2{w, h}, tint);
    }

    // 32 quads of 100 x 150 tiling the window, quad k with slot k and
    // texture (13 k) mod 32: the frame each quad showing its own texture.
    Frame draw_grid()
    {
        Frame want;
        for (int k = 0; k < 32; k++) {
            const int x0 = 100 * (k % 8), y0 = 150 * (k / 8), t = (13 * k) % 32;
            rect(solid[t], (float)x0, (float)y0, 100.0f, 150.0f);
            want.fill(x0, y0, 100, 150, slot_color(t));
        }
        flush();
        return want;
    }

    Window window = nullptr;
    std::vector<uint32_t> solid;
    bool ballot = false;
};

// The path the GL runs for the file as shipped and for the copy with the
// fallback forced: each path's body replaced in turn by one that draws
// magenta, and only the selected one's replacement shows.
TEST_F(TextureShader, EachBuildOfTheFileRunsTheSelectedPathOnly)
{
    const std::string shipped = shipped_source();
    ASSERT_NE(region(shipped, BALLOT).find("readFirstInvocationARB("), std::string::npos);
    ASSERT_NE(region(shipped, SWITCH).find("switch (slot)"), std::string::npos);
    struct Case {
        const char* build;
        bool forced;
        Path selected;
    };
    const Case cases[] = {
        {"shipped", false, ballot ? BALLOT : SWITCH},
        {"fallback forced", true, SWITCH},
    };
    for (const Case& c : cases) {
        for (Path poisoned_path : {BALLOT, SWITCH}) {
            SCOPED_TRACE(std::string(c.build) + ", " + path_name(poisoned_path) + " poisoned");
            const std::string source = poisoned(shipped, poisoned_path);
            use_fragment(c.forced ? forced_switch(source) : source);
            glClear(GL_COLOR_BUFFER_BIT);
            Frame want = draw_grid();
            if (poisoned_path == c.selected)
                want.fill(0, 0, W, H, kPoison);
            EXPECT_TRUE(same_frames(read_frame(), want));
        }
    }
}

// Both paths, each drawing every scene below and checked at every pixel.
class TextureShaderPath : public TextureShader, public ::testing::WithParamInterface<Path>
{
  protected:
    void SetUp() override
    {
        TextureShader::SetUp();
        if (HasFatalFailure())
            return;
        // Where the GL lacks the extension the ballot path does not exist
        // (on llvmpipe, which has it, the fixture has already failed).
        if (GetParam() == SWITCH)
            use_fragment(forced_switch(shipped_source()));
        else if (!ballot)
            GTEST_SKIP() << "the GL has no GL_ARB_shader_ballot: no ballot path to test";
    }
};

// Quads of 1x1, 2x2 and 3x3 pixels edge to edge, 32 to a draw call with
// consecutive slots, rows of a length that puts different slots on every
// side and corner of each quad: every 2x2 block of pixels straddles quads
// of different slots (the 2x2 quads sit at odd coordinates for that).
TEST_P(TextureShaderPath, SmallQuadsOfDifferentSlotsPackedEdgeToEdge)
{
    struct Block {
        int size, x0, y0, columns, rows;
    };
    const Block blocks[] = {
        {1, 10, 10, 61, 40},
        {2, 101, 11, 30, 20},
        {3, 200, 10, 23, 13},
    };
    Frame want;
    int k = 0; // quad number: its slot is k mod 32
    for (const Block& b : blocks)
        for (int row = 0; row < b.rows; row++)
            for (int col = 0; col < b.columns; col++, k++) {
                // Unit k mod 32 holds another texture in each draw call.
                const int t = (13 * k + k / 32) % 32;
                const int x0 = b.x0 + col * b.size, y0 = b.y0 + row * b.size;
                rect(solid[t], (float)x0, (float)y0, (float)b.size, (float)b.size);
                want.fill(x0, y0, b.size, b.size, slot_color(t));
            }
    flush();
    EXPECT_TRUE(same_frames(read_frame(), want));
}

// 32 large quads of different slots in one draw call, overlapping in
// drawing order; each starts right of and below the one before, so some of
// every quad shows.
TEST_P(TextureShaderPath, LargeOverlappingQuadsOfDifferentSlots)
{
    Frame want;
    for (int i = 0; i < 32; i++) {
        const int x0 = i * 21 + (i % 3) * 5 - 30, y0 = i * 15 - 20;
        const int w = 200 + (i * 71) % 300, h = 150 + (i * 29) % 250, t = (i * 5) % 32;
        rect(solid[t], (float)x0, (float)y0, (float)w, (float)h);
        want.fill(x0, y0, w, h, slot_color(t));
    }
    const uint32_t draws = texture_quad_batch->stats.draw_calls;
    flush();
    EXPECT_EQ(texture_quad_batch->stats.draw_calls, draws + 1);
    EXPECT_TRUE(same_frames(read_frame(), want));
}

// Every pixel with a slot of its own within each 4x4 block, so the
// fragments of one subgroup hold up to 16 slots at once and the waterfall
// makes many passes (with real quads llvmpipe shades one triangle per
// subgroup, and every subgroup holds one slot).
TEST_P(TextureShaderPath, ManySlotsInOneSubgroupEachSampleTheirOwn)
{
    const std::string base = shipped_source();
    use_fragment(slot_per_pixel(GetParam() == SWITCH ? forced_switch(base) : base));
    Frame want;
    for (int k = 0; k < 32; k++)
        rect(solid[(13 * k) % 32], 100.0f * (float)(k % 8), 150.0f * (float)(k / 8), 100.0f,
             150.0f);
    flush();
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const int quad = x / 100 + 8 * (y / 150);
            const int slot = (quad + x + 5 * (H - 1 - y)) % 32;
            want.at(x, y) = slot_color((13 * slot) % 32);
        }
    EXPECT_TRUE(same_frames(read_frame(), want));
}

INSTANTIATE_TEST_SUITE_P(Paths, TextureShaderPath, ::testing::Values(BALLOT, SWITCH),
                         [](const ::testing::TestParamInfo<Path>& info) {
                             return std::string(path_name(info.param));
                         });

// The demo's kind of scene: 64 quads over the given images in turn,
// filtered, tinted and translucent, mirrored, rotated, overlapping, in one
// submission.
Frame cat_scene(const std::vector<uint32_t>& images, bool white = false)
{
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 64; i++) {
        const float r = (float)((i * 7) % 10) / 9.0f, g = (float)((i * 3) % 10) / 9.0f;
        const vec4 tint = white ? kWhite
                                : vec4{0.3f + 0.7f * r, 1.0f - 0.6f * g, 0.5f + 0.5f * r * g,
                                       i % 5 == 0 ? 0.45f : 1.0f};
        const uint32_t image = images[(size_t)i % images.size()];
        if (i % 8 == 3) {
            const mat4 t = mat4Multiply(
                mat4Multiply(mat4Scale(180.0f, 120.0f, 1.0f), mat4RotateZ(0.37f * (float)i)),
                mat4Translate(50.5f + (float)((i * 89) % 700), 40.25f + (float)((i * 43) % 520),
                              0.0f));
            draw_texture_trans(image, t, tint);
            continue;
        }
        const float side = i % 4 == 0 ? 500.0f : 40.0f + (float)((i * 31) % 200);
        const vec2 size{i % 3 == 1 ? -side : side, i % 4 == 2 ? -0.75f * side : 0.75f * side};
        draw_texture(image, vec2{37.25f + (float)((i * 97) % 760), 23.5f + (float)((i * 61) % 560)},
                     size, tint);
    }
    flush();
    return read_frame();
}

// A frame that is mostly drawn and shows many colours, not a blank one.
void expect_busy(const Frame& frame, size_t min_colours)
{
    int drawn = 0;
    std::vector<uint32_t> colours;
    for (const Rgba& p : frame.px) {
        drawn += !(p == kBlack);
        const uint32_t key = (uint32_t)p.r << 16 | (uint32_t)p.g << 8 | p.b;
        if (colours.size() < min_colours &&
            std::find(colours.begin(), colours.end(), key) == colours.end())
            colours.push_back(key);
    }
    EXPECT_GT(drawn, W * H / 2);
    EXPECT_GE(colours.size(), min_colours);
}

// The cat among two other images through both paths of the selection.
TEST_F(TextureShader, BothPathsDrawTheCatSceneIdentically)
{
    uint32_t cat = 0;
    capture_stdout([&] { cat = load_texture("assets/cat.png"); });
    std::vector<Rgba> ramp(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ramp[(size_t)(y * 16 + x)] = Rgba{(uint8_t)(x * 17), (uint8_t)(y * 17),
                                              (uint8_t)(255 - x * 8), (uint8_t)(128 + y * 8)};
    const std::vector<uint32_t> images = {cat, texture_from(16, 16, ramp, GL_LINEAR), solid[7]};
    auto scene = [&] { return cat_scene(images); };

    const Frame shipped = scene();
    use_fragment(forced_switch(shipped_source()));
    const Frame fallback = scene();
    EXPECT_TRUE(same_frames(shipped, fallback));

    expect_busy(shipped, 1000);
}

// The program each submission draws with, as the trace shows it: the plain
// sampler for a submission of one texture, the slot selection for one of
// two, each without the tint's multiply while every tint of the submission
// is white, each time the batch fills anew. Every frame equals the one the
// multiplying programs draw, and white quads show their texture's colour.
TEST_F(TextureShader, EachSubmissionDrawsWithTheProgramOfItsSlotsAndTints)
{
    TextureQuadBatchData* data = static_cast<TextureQuadBatchData*>(texture_quad_batch->data);
    const std::vector<uint32_t> shipped(data->programs, data->programs + 4);
    for (size_t i = 0; i < 4; i++) {
        ASSERT_NE(shipped[i], 0u) << i;
        for (size_t j = i + 1; j < 4; j++)
            ASSERT_NE(shipped[i], shipped[j]) << i << ", " << j;
    }
    enum { PLAIN = 0, ARRAY = 1, PLAIN_WHITE = 2, ARRAY_WHITE = 3 };
    const vec4 W1 = kWhite;
    struct Case {
        const char* name;
        std::vector<int> textures; // per quad, indices into solid
        std::vector<vec4> tints;   // per quad
        int program;
    };
    const Case cases[] = {
        {"one texture", {3, 3, 3}, {W1, W1, W1}, PLAIN_WHITE},
        {"two textures", {3, 3, 4}, {W1, W1, W1}, ARRAY_WHITE},
        {"two, the second first", {4, 3, 3}, {W1, W1, W1}, ARRAY_WHITE},
        {"one again", {5}, {W1}, PLAIN_WHITE},
        {"one texture, the last quad tinted", {3, 3, 3}, {W1, W1, {0.5f, 1, 1, 1}}, PLAIN},
        {"one texture, the first quad tinted", {3, 3, 3}, {{1, 1, 0.5f, 1}, W1, W1}, PLAIN},
        {"tinted before the second texture", {3, 3, 4}, {W1, {1, 0.5f, 1, 1}, W1}, ARRAY},
        {"tinted after the second texture", {3, 4, 4}, {W1, W1, {1, 1, 1, 0.5f}}, ARRAY},
        {"white after tinted ones", {5, 5}, {W1, W1}, PLAIN_WHITE},
        // Each component alone just off 1.
        {"red below 1", {6}, {{0.999f, 1, 1, 1}}, PLAIN},
        {"green below 1", {6}, {{1, 0.999f, 1, 1}}, PLAIN},
        {"blue below 1", {6}, {{1, 1, 0.999f, 1}}, PLAIN},
        {"alpha below 1", {6}, {{1, 1, 1, 0.999f}}, PLAIN},
        {"alpha above 1", {6}, {{1, 1, 1, 1.5f}}, PLAIN},
    };
    auto scene = [&](const Case& c) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t k = 0; k < c.textures.size(); k++)
            rect(solid[(size_t)c.textures[k]], 100.0f * (float)k, 50.0f, 100.0f, 80.0f, c.tints[k]);
        flush();
        return read_frame();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace_begin();
        const Frame got = scene(c);
        EXPECT_EQ(calls_named(trace_end(), {"glUseProgram"}),
                  (std::vector<std::string>{"glUseProgram(" +
                                                std::to_string(shipped[(size_t)c.program]) + ")",
                                            "glUseProgram(0)"}));
        // The same quads with the multiplying programs in place of the others.
        data->programs[PLAIN_WHITE] = shipped[PLAIN];
        data->programs[ARRAY_WHITE] = shipped[ARRAY];
        const Frame multiplied = scene(c);
        std::copy(shipped.begin(), shipped.end(), data->programs);
        EXPECT_TRUE(same_frames(got, multiplied));
        if (c.program == PLAIN_WHITE || c.program == ARRAY_WHITE) {
            Frame want;
            for (size_t k = 0; k < c.textures.size(); k++)
                want.fill(100 * (int)k, 50, 100, 80, slot_color(c.textures[k]));
            EXPECT_TRUE(same_frames(got, want));
        }
    }
}

// Whether the default framebuffer has a depth buffer.
bool window_has_depth()
{
    GLint type = GL_NONE;
    glGetNamedFramebufferAttachmentParameteriv(0, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                               &type);
    return type != GL_NONE;
}

// The cat scene, tinted and with every tint white, of the cat alone and of
// the cat among two other images: each one submission, drawn with its
// program as the trace shows, and the same pixels as the multiplying
// programs draw in place of those without the multiply. The scene scales
// filtered images: in a window without depth and stencil buffers, where
// llvmpipe sets each quad up as one rectangle, it interpolates the texture
// coordinate of two programs with other inputs differently in the last
// bit, which moves a few filtered pixels by one step (73 of 480,000 for the
// white cat); the GL promises no more between two programs.
TEST_F(TextureShader, CatSceneDrawsTheSamePixelsWithTheProgramsWithoutTheMultiply)
{
    const int tolerance = window_has_depth() ? 0 : 1;
    uint32_t cat = 0;
    capture_stdout([&] { cat = load_texture("assets/cat.png"); });
    std::vector<Rgba> ramp(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ramp[(size_t)y * 16 + (size_t)x] = Rgba{(uint8_t)(x * 17), (uint8_t)(y * 17), 90, 255};
    const std::vector<uint32_t> three = {cat, texture_from(16, 16, ramp, GL_LINEAR), solid[7]};
    TextureQuadBatchData* data = static_cast<TextureQuadBatchData*>(texture_quad_batch->data);
    const std::vector<uint32_t> shipped(data->programs, data->programs + 4);
    struct Case {
        const char* name;
        std::vector<uint32_t> images;
        bool white;
        uint32_t program;
    };
    const Case cases[] = {
        {"the cat, tinted", {cat}, false, shipped[0]},
        {"the cat, white", {cat}, true, shipped[2]},
        {"three images, tinted", three, false, shipped[1]},
        {"three images, white", three, true, shipped[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace_begin();
        const Frame got = cat_scene(c.images, c.white);
        EXPECT_EQ(calls_named(trace_end(), {"glUseProgram"}),
                  (std::vector<std::string>{"glUseProgram(" + std::to_string(c.program) + ")",
                                            "glUseProgram(0)"}));
        data->programs[2] = shipped[0];
        data->programs[3] = shipped[1];
        const Frame multiplied = cat_scene(c.images, c.white);
        std::copy(shipped.begin(), shipped.end(), data->programs);
        EXPECT_TRUE(same_frames(got, multiplied, tolerance));
        expect_busy(got, 500);
    }
}

// The cat alone goes out as one submission of one texture, drawn by the
// plain sampler, and shows the pixels the slot-selecting program draws.
TEST_F(TextureShader, PlainSamplerDrawsTheCatSceneAsTheArrayProgramDoes)
{
    uint32_t cat = 0;
    capture_stdout([&] { cat = load_texture("assets/cat.png"); });
    TextureQuadBatchData* data = static_cast<TextureQuadBatchData*>(texture_quad_batch->data);
    const uint32_t plain = data->programs[0], array = data->programs[1];
    trace_begin();
    const Frame by_plain = cat_scene({cat});
    EXPECT_EQ(calls_named(trace_end(), {"glUseProgram", "glDrawArrays"}),
              (std::vector<std::string>{"glUseProgram(" + std::to_string(plain) + ")",
                                        "glDrawArrays(4, 0, 384)", "glUseProgram(0)"}));
    data->programs[0] = array;
    trace_begin();
    const Frame by_array = cat_scene({cat});
    EXPECT_EQ(calls_named(trace_end(), {"glUseProgram"}),
              (std::vector<std::string>{"glUseProgram(" + std::to_string(array) + ")",
                                        "glUseProgram(0)"}));
    data->programs[0] = plain;
    EXPECT_TRUE(same_frames(by_plain, by_array));
    expect_busy(by_plain, 500);
}

} // namespace
