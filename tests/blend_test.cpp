// The blend state: each mode's GL blend functions, the mode in force, and
// create_window's default set through the same call.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <batch2d/blend.h>
#include <batch2d/init.h>
#include "support.h"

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
