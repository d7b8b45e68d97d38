// The scene of the tests of drawing order, state calls, blending and
// textures made with GL: a window with every primitive set up, two fonts and
// a camera in window units over a black screen; with colours in 8-bit steps,
// textures the library did not make and the whole frame read back.
#ifndef BATCH2D_TESTS_SUPPORT_VIEW_H
#define BATCH2D_TESTS_SUPPORT_VIEW_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <batch2d/camera.h>
#include <batch2d/init.h>
#include "support_pixels.h"
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

// The colour of 8-bit channels, and back (rounded to the nearest step).
vec4 color8(int r, int g, int b, int a = 255);
Rgba rgba8(vec4 c);

// A texture made with GL alone, w x h texels given row by row from the top,
// nearest filtering: the library has not recorded it.
Texture gl_texture(int w, int h, const std::vector<Rgba>& texels);

// Every pixel of the 800 x 600 window, row by row from the top.
std::vector<Rgba> read_frame();

// A 4 x 2 sheet; its left 2 x 2 cells are four colours, its right half grey.
extern const Rgba kQuarter[4];
std::vector<Rgba> sheet_texels();

// A window with every primitive set up (coloured quads first, then
// textured quads, then text: the creation order), a camera in window units
// on binding 0 and a black screen.
class View : public testing::Test
{
  protected:
    void SetUp() override;

    uint32_t draw_calls() const;

    Window window = nullptr;
    Font* sans = nullptr;
    Font* bold = nullptr;
    Texture white = 0;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
};

#endif
