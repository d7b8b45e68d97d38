// Effects on the real GL: what the prelude hands the effect, both programs,
// when uniform values and textures apply, per-quad data, the sampler budget,
// files that cannot build, reloading effects and textures.
#include <glad/gl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/clip.h>
#include <batch2d/effect.h>
#include <batch2d/quad.h>
#include <batch2d/textures.h>
#include "gl_trace.h"
#include "support.h"
#include "support_view.h"

namespace
{

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

class Effects : public View
{
  protected:
    void TearDown() override
    {
        use_effect(NULL);
        set_effect_data(vec4{0.0f, 0.0f, 0.0f, 0.0f});
        set_draw_order(DRAW_ORDER_BATCHES);
    }

    // An effect from `source`, written to name in the scratch directory.
    Effect* make(const std::string& name, const std::string& source, size_t uniform_size,
                 int texture_count)
    {
        const std::string path = dir.write(name, source);
        Effect* effect = nullptr;
        capture_stdout([&] { effect = create_effect(path.c_str(), uniform_size, texture_count); });
        return effect;
    }

    // Submissions of the effect's batch in the frame flush() just ended.
    static uint32_t submissions(const Effect* effect)
    {
        return effect->batch->last_frame.draw_calls;
    }

    TempDir dir;
};

// Moves the file's modification time on by `seconds`, so that a rewrite
// within the file system's time resolution still counts as a change.
void touch_later(const std::string& path, int seconds)
{
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::seconds(seconds));
}

// --- what the effect receives --------------------------------------------------

const char* const kMixFile = R"(layout(std140, binding = 1) uniform Params { vec4 offset; };
vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)
{
    return vec4(data.x, texel.g, effect_sample(uv + offset.xy).b, tint.a);
}
)";

const char* const kExtraFile = R"(vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)
{
    return vec4(texture(effect_texture1, uv).r, texel.g, texture(effect_texture0, uv).b, 1.0);
}
)";

// The quad's texel, its data, effect_sample at other coordinates and the
// extra textures, from the plain program (one texture in the submission)
// and the selecting one (a quad of another texture first).
TEST_F(Effects, EachProgramGivesTheTexelDataSampleAndExtraTextures)
{
    // Two texels: left (10, 100, 200), right (20, 50, 30).
    const Texture pair = gl_texture(2, 1, {Rgba{10, 100, 200, 255}, Rgba{20, 50, 30, 255}});
    const Texture extra0 = gl_texture(2, 1, {Rgba{0, 0, 60, 255}, Rgba{0, 0, 90, 255}});
    const Texture extra1 = gl_texture(2, 1, {Rgba{70, 0, 0, 255}, Rgba{40, 0, 0, 255}});
    Effect* mix = make("mix.frag", kMixFile, 16, 0);
    Effect* extra = make("extra.frag", kExtraFile, 0, 2);
    set_effect_texture(extra, 0, extra0);
    set_effect_texture(extra, 1, extra1);
    const float offset[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    set_effect_uniforms(mix, offset);

    struct Case {
        const char* name;
        Effect* effect;
        Rgba left, right; // at uv.x 0.25 and 0.75
    } cases[] = {
        // effect_sample(uv + 0.5) reads the other texel (wrapping to the left one).
        {"mix", mix, {128, 100, 30, 255}, {128, 50, 200, 255}},
        {"extra", extra, {70, 100, 60, 255}, {40, 50, 90, 255}},
    };
    for (const Case& c : cases) {
        for (bool selecting : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (selecting ? " selecting" : " plain"));
            glClear(GL_COLOR_BUFFER_BIT);
            use_effect(c.effect);
            set_effect_data(vec4{128.0f / 255.0f, 0.0f, 0.0f, 0.0f});
            if (selecting)
                draw_texture(white, vec2{20.0f, 20.0f}, vec2{10.0f, 10.0f}, kWhite);
            draw_texture(pair, vec2{400.0f, 300.0f}, vec2{100.0f, 100.0f}, kWhite);
            EXPECT_EQ(c.effect->batch->shader, c.effect->programs[selecting ? 1 : 0]);
            flush();
            EXPECT_EQ(submissions(c.effect), 1u);
            EXPECT_TRUE(near_rgb(read_pixel(375, 300), c.left, 1))
                << rgba_text(read_pixel(375, 300));
            EXPECT_TRUE(near_rgb(read_pixel(425, 300), c.right, 1))
                << rgba_text(read_pixel(425, 300));
        }
    }
}

// --- when uniform values apply -------------------------------------------------

const char* const kColourFile = R"(layout(std140, binding = 1) uniform AnyName { vec4 colour; };
vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)
{
    return colour;
}
)";

// Steps: 'A' and 'B' set the uniform colour, '1' and '2' draw the two
// quads, 'c' draws a coloured quad into another batch. Submissions count
// the one flush makes at the end.
TEST_F(Effects, UniformValuesApplyToQuadsDrawnAfterThem)
{
    Effect* effect = make("colour.frag", kColourFile, 16, 0);
    const float a[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float b[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    struct Case {
        const char* steps;
        DrawOrder order;
        Rgba first, second;
        uint32_t submissions;
    } cases[] = {
        {"A1B2", DRAW_ORDER_BATCHES, red, blue, 2},
        {"AA12", DRAW_ORDER_BATCHES, red, red, 1},
        {"A1A2", DRAW_ORDER_BATCHES, red, red, 1},
        {"A1cB2", DRAW_ORDER_BATCHES, red, blue, 2},
        {"A1cB2", DRAW_ORDER_CALLS, red, blue, 2},
        {"Ac1B2", DRAW_ORDER_CALLS, red, blue, 2},
        // The second coloured quad submits the effect's batch before flush does.
        {"B1cA2c", DRAW_ORDER_CALLS, blue, red, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.steps) +
                     (c.order == DRAW_ORDER_CALLS ? " in call order" : " in batch order"));
        glClear(GL_COLOR_BUFFER_BIT);
        set_draw_order(c.order);
        // Neither value, so that the first step always changes it.
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        set_effect_uniforms(effect, grey);
        flush();
        use_effect(effect);
        for (const char* s = c.steps; *s != '\0'; s++) {
            if (*s == 'A')
                set_effect_uniforms(effect, a);
            else if (*s == 'B')
                set_effect_uniforms(effect, b);
            else if (*s == '1')
                draw_texture(white, vec2{200.0f, 300.0f}, vec2{50.0f, 50.0f}, kWhite);
            else if (*s == '2')
                draw_texture(white, vec2{600.0f, 300.0f}, vec2{50.0f, 50.0f}, kWhite);
            else
                draw_quad(vec2{400.0f, 500.0f}, vec2{20.0f, 20.0f}, kWhite);
        }
        flush();
        EXPECT_EQ(submissions(effect), c.submissions);
        EXPECT_EQ(read_pixel(200, 300), c.first) << rgba_text(read_pixel(200, 300));
        EXPECT_EQ(read_pixel(600, 300), c.second) << rgba_text(read_pixel(600, 300));
        use_effect(NULL);
    }
}

// A texture set after a quad leaves that quad with the texture it was
// drawn with.
TEST_F(Effects, ExtraTexturesApplyToQuadsDrawnAfterThem)
{
    const Texture green = gl_texture(1, 1, {Rgba{0, 255, 0, 255}});
    const Texture blue = gl_texture(1, 1, {Rgba{0, 0, 255, 255}});
    Effect* effect = make("extra0.frag",
                          "vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)\n"
                          "{\n    return texture(effect_texture0, uv);\n}\n",
                          0, 1);
    use_effect(effect);
    set_effect_texture(effect, 0, green);
    draw_texture(white, vec2{200.0f, 300.0f}, vec2{50.0f, 50.0f}, kWhite);
    set_effect_texture(effect, 0, green); // the same: nothing is submitted
    draw_texture(white, vec2{400.0f, 300.0f}, vec2{50.0f, 50.0f}, kWhite);
    set_effect_texture(effect, 0, blue);
    draw_texture(white, vec2{600.0f, 300.0f}, vec2{50.0f, 50.0f}, kWhite);
    flush();
    EXPECT_EQ(submissions(effect), 2u);
    EXPECT_EQ(read_pixel(200, 300), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(read_pixel(400, 300), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(read_pixel(600, 300), (Rgba{0, 0, 255, 255}));
}

// The effect's batch is clipped as every batch is: quads drawn under a
// clip stop at its edge, those drawn after the pop do not.
TEST_F(Effects, QuadsUnderAnEffectAreClipped)
{
    Effect* effect = make("red.frag",
                          "vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)\n"
                          "{\n    return vec4(1.0, 0.0, 0.0, 1.0);\n}\n",
                          0, 0);
    use_effect(effect);
    push_clip_rect(vec4{100.0f, 100.0f, 50.0f, 50.0f});
    draw_texture(white, vec2{100.0f, 100.0f}, vec2{100.0f, 100.0f}, kWhite);
    pop_clip_rect();
    draw_texture(white, vec2{400.0f, 400.0f}, vec2{100.0f, 100.0f}, kWhite);
    flush();
    const Rgba red{255, 0, 0, 255};
    EXPECT_EQ(read_pixel(100, 100), red);
    EXPECT_EQ(read_pixel(149, 149), red);
    EXPECT_EQ(read_pixel(99, 120), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(read_pixel(120, 99), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(read_pixel(355, 355), red);
}

// --- per-quad data -----------------------------------------------------------------

const char* const kDataFile = R"(vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)
{
    return vec4(data.x, data.y, texel.b, 1.0);
}
)";

// 416 quads, a batch's worth, each with its own data: one submission with
// one texture, two with 33 (slot 33 submits), every quad its own colour.
TEST_F(Effects, EveryQuadKeepsItsOwnData)
{
    ASSERT_EQ(max_textures, 32) << "both Mesa drivers have 32 fragment samplers";
    Effect* effect = make("data.frag", kDataFile, 0, 0);
    std::vector<Texture> textures;
    for (int i = 0; i < 33; i++)
        textures.push_back(gl_texture(1, 1, {Rgba{0, 0, (uint8_t)(100 + i), 255}}));
    for (int texture_count : {1, 33}) {
        SCOPED_TRACE(std::to_string(texture_count) + " textures");
        glClear(GL_COLOR_BUFFER_BIT);
        use_effect(effect);
        for (int i = 0; i < 416; i++) {
            set_effect_data(vec4{(float)(i % 256) / 255.0f, (float)(i / 256) / 255.0f, 0.0f, 0.0f});
            const float x = 12.0f + (float)(i % 32) * 25.0f;
            const float y = 12.0f + (float)(i / 32) * 25.0f;
            draw_texture(textures[(size_t)(i * texture_count / 416)], vec2{x, y},
                         vec2{20.0f, 20.0f}, kWhite);
        }
        flush();
        EXPECT_EQ(submissions(effect), texture_count == 1 ? 1u : 2u);
        const std::vector<Rgba> frame = read_frame();
        int wrong = 0;
        for (int i = 0; i < 416; i++) {
            const int x = 12 + (i % 32) * 25;
            const int y = 12 + (i / 32) * 25;
            const Rgba want{(uint8_t)(i % 256), (uint8_t)(i / 256),
                            (uint8_t)(100 + i * texture_count / 416), 255};
            const Rgba got = frame[(size_t)y * 800 + (size_t)x];
            if (!near_rgb(got, want, 0) && wrong++ < 5)
                ADD_FAILURE() << "quad " << i << ": " << rgba_text(got) << ", want "
                              << rgba_text(want);
        }
        EXPECT_EQ(wrong, 0);
        use_effect(NULL);
    }
}

// With two extra textures 30 slots remain: 31 textures submit twice, and
// every quad still shows its own texture, the extra ones theirs. With fewer
// slots set (set_max_textures) the extra textures keep their units and the
// quads submit at the lower limit.
TEST_F(Effects, ExtraTexturesTakeSlotsFromTheQuads)
{
    ASSERT_EQ(max_textures, 32) << "both Mesa drivers have 32 fragment samplers";
    Effect* effect = make("budget.frag",
                          "vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)\n{\n"
                          "    return vec4(texel.rg, texture(effect_texture0, uv).b +\n"
                          "                texture(effect_texture1, uv).b, 1.0);\n}\n",
                          0, 2);
    set_effect_texture(effect, 0, gl_texture(1, 1, {Rgba{0, 0, 40, 255}}));
    set_effect_texture(effect, 1, gl_texture(1, 1, {Rgba{0, 0, 80, 255}}));
    std::vector<Texture> textures;
    for (int i = 0; i < 31; i++)
        textures.push_back(
            gl_texture(1, 1, {Rgba{(uint8_t)(8 * i), (uint8_t)(250 - 8 * i), 0, 255}}));
    struct Case {
        int slots; // set_max_textures
        uint32_t submissions;
    } cases[] = {{32, 2}, {8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slots) + " slots");
        glClear(GL_COLOR_BUFFER_BIT);
        set_max_textures(c.slots);
        use_effect(effect);
        for (int i = 0; i < 31; i++)
            draw_texture(textures[(size_t)i], vec2{12.0f + 25.0f * (float)i, 300.0f},
                         vec2{20.0f, 20.0f}, kWhite);
        flush();
        use_effect(NULL);
        set_max_textures(32);
        EXPECT_EQ(submissions(effect), c.submissions);
        for (int i = 0; i < 31; i++) {
            const Rgba got = read_pixel(12 + 25 * i, 300);
            EXPECT_EQ(got, (Rgba{(uint8_t)(8 * i), (uint8_t)(250 - 8 * i), 120, 255}))
                << "quad " << i << ": " << rgba_text(got);
        }
    }
}

// --- files that cannot build, in child processes ----------------------------------

TEST(EffectFiles, EachBadFileEndsTheProcessWithItsLine)
{
    TempDir dir;
    const std::string mismatch = dir.write("mismatch.frag", kColourFile);
    // The error is on the file's line 7.
    const std::string broken = dir.write("broken.frag", "// an effect\n//\n//\n"
                                                        "vec4 effect(vec4 texel, vec4 tint, vec2 "
                                                        "uv, vec4 data)\n{\n    vec4 c = texel;\n"
                                                        "    return c * undeclared;\n}\n");
    const std::string missing = dir.file("missing.frag");
    struct Case {
        std::string path, uniform_size;
        int status;
        std::string line; // in standard output, or error for the missing file
        bool on_stderr;
    } cases[] = {
        {mismatch, "32", 255,
         "[Effect " + mismatch +
             "] The uniform block at binding 1 holds 16 bytes, uniform_size is 32",
         false},
        {mismatch, "0", 255,
         "[Effect " + mismatch +
             "] The uniform block at binding 1 holds 16 bytes, uniform_size is 0",
         false},
        {broken, "0", 255, "0:7(", false},
        {missing, "0", 1, "Error: could not open file " + missing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.uniform_size);
        const ProcessResult r =
            run_process({SCENARIO_PATH, "create-effect", c.path, c.uniform_size, "0"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE((c.on_stderr ? r.err : r.out).find(c.line), std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.out.find("created"), std::string::npos);
    }
    // The compile failure names the file, and no line past the file's own.
    const ProcessResult r = run_process({SCENARIO_PATH, "create-effect", broken, "0", "0"});
    EXPECT_NE(r.out.find("[Shader "), std::string::npos);
    EXPECT_NE(r.out.find(", " + broken + "] Failed to compile: "), std::string::npos) << r.out;
    for (size_t at = r.out.find("0:"); at != std::string::npos; at = r.out.find("0:", at + 2)) {
        const int line = atoi(r.out.c_str() + at + 2);
        if (line > 0) {
            EXPECT_LE(line, 8) << r.out;
        }
    }
}

// --- reloading -------------------------------------------------------------------------

std::string solid_file(const char* colour)
{
    return std::string("vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)\n{\n    return ") +
           colour + ";\n}\n";
}

TEST_F(Effects, ReloadKeepsTheOldProgramsUntilTheFileBuilds)
{
    Effect* effect = make("live.frag", solid_file("vec4(1.0, 0.0, 0.0, 1.0)"), 0, 0);
    const std::string path = dir.file("live.frag");
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        use_effect(effect);
        draw_texture(white, vec2{400.0f, 300.0f}, vec2{50.0f, 50.0f}, kWhite);
        flush();
        use_effect(NULL);
        return read_pixel(400, 300);
    };
    EXPECT_EQ(frame(), (Rgba{255, 0, 0, 255}));

    // Unchanged: no read, no compile, no line.
    trace_begin();
    bool reloaded = true;
    EXPECT_EQ(capture_stdout([&] { reloaded = reload_effect(effect); }), "");
    EXPECT_FALSE(reloaded);
    EXPECT_TRUE(calls_named(trace_end(), {"glCompileShader", "glShaderSource"}).empty());

    // Broken on its line 3: the log names line 3, once; the old program draws.
    expect_gl_errors(); // the driver reports the compile errors as GL errors too
    dir.write("live.frag", solid_file("vec4(0.0, 1.0, 0.0)"));
    touch_later(path, 10);
    std::string out = capture_stdout([&] { reloaded = reload_effect(effect); });
    EXPECT_FALSE(reloaded);
    EXPECT_NE(out.find("0:3("), std::string::npos) << out;
    EXPECT_NE(out.find("[Effect " + path + "] Not reloaded"), std::string::npos) << out;
    EXPECT_EQ(capture_stdout([&] { reloaded = reload_effect(effect); }), "");
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(frame(), (Rgba{255, 0, 0, 255}));

    // Fixed: the next frame is drawn with the new program.
    dir.write("live.frag", solid_file("vec4(0.0, 1.0, 0.0, 1.0)"));
    touch_later(path, 20);
    out = capture_stdout([&] { reloaded = reload_effect(effect); });
    EXPECT_TRUE(reloaded) << out;
    EXPECT_EQ(frame(), (Rgba{0, 255, 0, 255}));

    // A uniform block of the wrong size is refused like a compile error.
    dir.write("live.frag", kColourFile);
    touch_later(path, 30);
    out = capture_stdout([&] { reloaded = reload_effect(effect); });
    EXPECT_FALSE(reloaded);
    EXPECT_NE(out.find("holds 16 bytes, uniform_size is 0"), std::string::npos) << out;
    EXPECT_EQ(frame(), (Rgba{0, 255, 0, 255}));
}

Png solid_png(int width, int height, Rgba colour)
{
    Png png;
    png.width = width;
    png.height = height;
    png.samples.resize((size_t)width * (size_t)height * 4);
    for (size_t i = 0; i < png.samples.size(); i += 4) {
        png.samples[i] = colour.r;
        png.samples[i + 1] = colour.g;
        png.samples[i + 2] = colour.b;
        png.samples[i + 3] = colour.a;
    }
    return png;
}

TEST_F(Effects, ReloadTextureKeepsTheNameAndRefusesAnotherSize)
{
    const std::string path =
        dir.write("image.png", encode_png(solid_png(2, 2, Rgba{200, 0, 0, 255})));
    Texture texture = 0;
    capture_stdout([&] { texture = load_texture(path.c_str()); });
    auto texels = [&] { return read_texture(texture).pixels; };
    const std::vector<uint8_t> red = texels();
    ASSERT_EQ(red[0], 200);

    bool reloaded = true;
    EXPECT_EQ(capture_stdout([&] { reloaded = reload_texture(texture, path.c_str()); }), "");
    EXPECT_FALSE(reloaded);

    dir.write("image.png", encode_png(solid_png(2, 2, Rgba{0, 0, 200, 255})));
    touch_later(path, 10);
    std::string out = capture_stdout([&] { reloaded = reload_texture(texture, path.c_str()); });
    EXPECT_TRUE(reloaded) << out;
    EXPECT_EQ(texels(), (std::vector<uint8_t>{0, 0, 200, 255, 0, 0, 200, 255, 0, 0, 200, 255, 0, 0,
                                              200, 255}));

    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"another size", encode_png(solid_png(3, 2, Rgba{0, 200, 0, 255})),
         "the image is 3x2, the texture 2x2"},
        {"not an image", "not a png", ""},
    };
    int later = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("image.png", c.bytes);
        touch_later(path, later += 10);
        out = capture_stdout([&] { reloaded = reload_texture(texture, path.c_str()); });
        EXPECT_FALSE(reloaded);
        const std::string prefix = "[Texture " + std::to_string(texture) + ", " + path +
                                   "] Not reloaded, the old texels stay: ";
        EXPECT_EQ(split_lines(out).size(), 1u) << out;
        EXPECT_EQ(out.rfind(prefix + c.reason, 0), 0u) << out;
        EXPECT_EQ(texels()[2], 200) << "the old texels stay";
    }
}

} // namespace
