// Blend modes: each mode's GL blend functions and the mode in force,
// create_window's default set through the same call, each mode's formula on
// colour and alpha, a change of mode that applies from the call on, and the
// values outside the enum.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/blend.h>
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include "support.h"
#include "support_view.h"
#include <batch2d/textures.h>

namespace
{

const int kWidth = 800;
const int kHeight = 600;

// --- blend modes --------------------------------------------------------------

// What each mode computes, on one channel and on alpha, from the README's
// table.
struct Blended {
    double rgb[3];
    double a;
};

Blended blend_formula(BlendMode mode, vec4 s, vec4 d)
{
    const double src[3] = {s.x, s.y, s.z};
    const double dst[3] = {d.x, d.y, d.z};
    const double sa = s.w, da = d.w;
    Blended out{};
    for (int i = 0; i < 3; i++) {
        double v = 0;
        switch (mode) {
        case BLEND_ALPHA: v = src[i] * sa + dst[i] * (1 - sa); break;
        case BLEND_ADDITIVE: v = src[i] * sa + dst[i]; break;
        case BLEND_MULTIPLY: v = src[i] * dst[i] + dst[i] * (1 - sa); break;
        case BLEND_PREMULTIPLIED: v = src[i] + dst[i] * (1 - sa); break;
        case BLEND_NONE: v = src[i]; break;
        case BLEND_ALPHA_TARGET: v = src[i] * sa + dst[i] * (1 - sa); break;
        }
        out.rgb[i] = std::clamp(v, 0.0, 1.0);
    }
    switch (mode) {
    case BLEND_ALPHA: out.a = sa * sa + da * (1 - sa); break;
    case BLEND_ADDITIVE:
    case BLEND_MULTIPLY: out.a = da; break;
    case BLEND_PREMULTIPLIED: out.a = sa + da * (1 - sa); break;
    case BLEND_NONE: out.a = sa; break;
    case BLEND_ALPHA_TARGET: out.a = sa + da * (1 - sa); break;
    }
    out.a = std::clamp(out.a, 0.0, 1.0);
    return out;
}

// An RGBA8 framebuffer object of the window's size, bound for drawing and
// reading while the value lives: the window's own framebuffer may hold no
// alpha.
struct OffscreenTarget {
    GLuint fbo = 0;
    GLuint colour = 0;
    OffscreenTarget()
    {
        glCreateTextures(GL_TEXTURE_2D, 1, &colour);
        glTextureStorage2D(colour, 1, GL_RGBA8, kWidth, kHeight);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, colour, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }
    ~OffscreenTarget() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
};

TEST_F(View, EachBlendModeComputesItsFormulaOnColourAndAlpha)
{
    OffscreenTarget target;
    ASSERT_EQ(glCheckNamedFramebufferStatus(target.fbo, GL_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
    const BlendMode modes[] = {BLEND_ALPHA,         BLEND_ADDITIVE, BLEND_MULTIPLY,
                               BLEND_PREMULTIPLIED, BLEND_NONE,     BLEND_ALPHA_TARGET};
    const vec4 sources[] = {color8(204, 102, 51, 255), color8(51, 153, 255, 128),
                            color8(255, 255, 255, 0), color8(102, 0, 204, 64)};
    const vec4 destinations[] = {color8(128, 64, 192, 255), color8(77, 230, 26, 102)};
    // One 20 x 20 cell per case, in rows of ten.
    struct Cell {
        BlendMode mode;
        vec4 s, d;
        int x, y;
    };
    std::vector<Cell> cells;
    for (BlendMode mode : modes)
        for (const vec4& s : sources)
            for (const vec4& d : destinations) {
                const int i = (int)cells.size();
                cells.push_back(Cell{mode, s, d, 20 + 40 * (i % 10), 20 + 40 * (i / 10)});
            }
    // Destinations copied as they are, then every source in its mode.
    set_blend_mode(BLEND_NONE);
    for (const Cell& c : cells)
        draw_quad(vec2{(float)c.x, (float)c.y}, vec2{20.0f, 20.0f}, c.d);
    for (const Cell& c : cells) {
        set_blend_mode(c.mode);
        draw_texture(white, vec2{(float)c.x, (float)c.y}, vec2{20.0f, 20.0f}, c.s);
    }
    flush();
    set_blend_mode(BLEND_ALPHA);
    const std::vector<Rgba> frame = read_frame();
    for (const Cell& c : cells) {
        SCOPED_TRACE("mode " + std::to_string((int)c.mode) + " source " + rgba_text(rgba8(c.s)) +
                     " over " + rgba_text(rgba8(c.d)));
        // The 8-bit values the GL holds: the destination as stored.
        const Rgba stored_d = rgba8(c.d);
        const vec4 d = color8(stored_d.r, stored_d.g, stored_d.b, stored_d.a);
        const Blended want = blend_formula(c.mode, c.s, d);
        const Rgba got = frame[(size_t)c.y * kWidth + (size_t)c.x];
        const uint8_t channels[4] = {got.r, got.g, got.b, got.a};
        for (int i = 0; i < 4; i++) {
            const double expected = i < 3 ? want.rgb[i] : want.a;
            EXPECT_NEAR(channels[i] / 255.0, expected, 1.0 / 255.0 + 1e-9)
                << "channel " << i << " got " << rgba_text(got);
        }
    }
}

TEST_F(View, ABlendModeChangeBetweenTwoSpritesAppliesToTheSecondOnly)
{
    draw_quad(vec2{400.0f, 300.0f}, vec2{400.0f, 100.0f}, color8(100, 50, 20));
    flush();
    const vec4 tint = color8(100, 100, 200, 128);
    draw_texture(white, vec2{300.0f, 300.0f}, vec2{40.0f, 40.0f}, tint);
    set_blend_mode(BLEND_ADDITIVE);
    draw_texture(white, vec2{500.0f, 300.0f}, vec2{40.0f, 40.0f}, tint);
    flush();
    set_blend_mode(BLEND_ALPHA);
    const vec4 d = color8(100, 50, 20);
    const Blended alpha = blend_formula(BLEND_ALPHA, tint, d);
    const Blended additive = blend_formula(BLEND_ADDITIVE, tint, d);
    const Rgba first = read_pixel(300, 300);
    const Rgba second = read_pixel(500, 300);
    EXPECT_NEAR(first.r / 255.0, alpha.rgb[0], 1.0 / 255.0);
    EXPECT_NEAR(first.b / 255.0, alpha.rgb[2], 1.0 / 255.0);
    EXPECT_NEAR(second.r / 255.0, additive.rgb[0], 1.0 / 255.0);
    EXPECT_NEAR(second.b / 255.0, additive.rgb[2], 1.0 / 255.0);
    EXPECT_GT(second.r, first.r + 40); // 150 against 100
}

TEST(BlendMode, ValuesOutsideTheEnumAbortWithTheirHint)
{
    ProcessResult r = run_process({SCENARIO_PATH, "blend-mode-out-of-range"});
    expect_assertion_failure(
        r, "mode >= BLEND_ALPHA && mode <= BLEND_ALPHA_TARGET && \"mode is not a BlendMode\"",
        "set_blend_mode");
}

} // namespace

namespace
{

// Source and destination factors, colour then alpha, as the GL holds them.
std::array<GLint, 4> blend_factors()
{
    std::array<GLint, 4> f = {-1, -1, -1, -1};
    glGetIntegerv(GL_BLEND_SRC_RGB, &f[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &f[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &f[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &f[3]);
    return f;
}

struct ModeCase {
    BlendMode mode;
    std::array<GLint, 4> factors;
};

const ModeCase mode_cases[] = {
    {BLEND_ALPHA, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    {BLEND_ADDITIVE, {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE}},
    {BLEND_MULTIPLY, {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE}},
    {BLEND_PREMULTIPLIED, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
    {BLEND_NONE, {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}},
    {BLEND_ALPHA_TARGET, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
};

} // namespace

// Each mode sets its factors and becomes the mode in force; going through
// the modes backwards too shows that no mode leaves the record behind.
TEST(BlendMode, EachModeSetsItsFactorsAndIsRecordedAsTheModeInForce)
{
    test_window();
    for (int pass = 0; pass < 2; pass++) {
        for (size_t k = 0; k < std::size(mode_cases); k++) {
            const ModeCase& c = mode_cases[pass == 0 ? k : std::size(mode_cases) - 1 - k];
            SCOPED_TRACE("mode " + std::to_string((int)c.mode));
            set_blend_mode(c.mode);
            EXPECT_EQ(current_blend_mode(), c.mode);
            EXPECT_EQ(blend_factors(), c.factors);
            EXPECT_TRUE(glIsEnabled(GL_BLEND));
        }
    }
}

// A window made while another mode is in force starts with alpha blending,
// and the record says so: the default has one owner, set_blend_mode.
TEST(BlendMode, CreateWindowSetsAlphaBlendingThroughSetBlendMode)
{
    test_window();
    set_blend_mode(BLEND_ADDITIVE);
    ASSERT_EQ(current_blend_mode(), BLEND_ADDITIVE);
    Window second = nullptr;
    capture_stdout([&] { second = create_window(200, 100, "second"); });
    ASSERT_EQ(glfwGetCurrentContext(), second);
    EXPECT_EQ(current_blend_mode(), BLEND_ALPHA);
    EXPECT_EQ(blend_factors(), mode_cases[0].factors);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}
