/*
 * Sets up the scene that View tests draw in and converts between float colours and 8-bit pixels.
 * SetUp makes the window first, because the GL calls after it need a current context, then the
 * batches, fonts, a white texel and the camera, and clears last.
 */
#include "support_view.h"

#include <glad/gl.h>

#include <cmath>
#include <string>

#include <batch2d/batch.h>
#include <batch2d/quad.h>
#include "support_lines.h"
#include "support_window.h"

namespace
{

const int kWidth = 800;
const int kHeight = 600;
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

} // namespace

vec4 color8(int r, int g, int b, int a)
{
    return vec4{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Channels must lie in 0 to 1 to fit a byte; 0.5 gives 127.5, which rounds to 128.
Rgba rgba8(vec4 c)
{
    return Rgba{(uint8_t)std::lround(c.x * 255), (uint8_t)std::lround(c.y * 255),
                (uint8_t)std::lround(c.z * 255), (uint8_t)std::lround(c.w * 255)};
}

Texture gl_texture(int w, int h, const std::vector<Rgba>& texels)
{
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureStorage2D(name, 1, GL_RGBA8, w, h);
    // texels must hold at least w * h entries, as GL reads that many.
    glTextureSubImage2D(name, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

std::vector<Rgba> read_frame() { return read_region(0, 0, kWidth, kHeight, kHeight).pixels; }

const Rgba kQuarter[4] = {{250, 0, 0, 255}, {0, 250, 0, 255}, {0, 0, 250, 255}, {250, 250, 0, 255}};
std::vector<Rgba> sheet_texels()
{
    const Rgba grey = {90, 90, 90, 255};
    // Two rows of four: each holds two of the quarter colours, then two greys.
    return {kQuarter[0], kQuarter[1], grey, grey, kQuarter[2], kQuarter[3], grey, grey};
}

void View::SetUp()
{
    window = test_window();
    capture_stdout([&] {
        setup_quads();
        setup_textures();
        setup_text();
        sans = load_font(kSans.c_str(), 64);
        bold = load_font(kBold.c_str(), 64);
    });
    // A missing font file would otherwise let tests run on with fallback glyphs.
    ASSERT_FALSE(sans->fallback);
    ASSERT_FALSE(bold->fallback);
    white = gl_texture(1, 1, {Rgba{255, 255, 255, 255}});
    camera = create_camera(vec2{0.0f, 0.0f});
    buffer = create_uniform_buffer(sizeof(CameraMatrices));
    use_camera(camera, window, buffer);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

uint32_t View::draw_calls() const
{
    // Covers the three batches only, so draws made directly with GL are not counted.
    return quad_batch->stats.draw_calls + texture_quad_batch->stats.draw_calls +
           text_batch->stats.draw_calls;
}
