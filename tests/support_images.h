// Images for the texture tests: PNGs with every sample distinct or of two
// solid halves, a GL that reports smaller limits than its own, and the
// fixture of a window and a scratch directory for image files.
#ifndef BATCH2D_TESTS_SUPPORT_IMAGES_H
#define BATCH2D_TESTS_SUPPORT_IMAGES_H

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <string>

#include <batch2d/camera.h>

#include "support_files.h"
#include "support_pixels.h"
#include "support_png.h"
#include "support_window.h"

// From now on glGetIntegerv reports these limits (0 for the real one).
void report_limits(GLint max_texture_size, GLint texture_units);

// An image whose every sample differs from its neighbours.
Png pattern(int width, int height, PngColor color, int depth = 8, bool interlaced = false);
// An RGBA8 image of top over its upper half and bottom over the rest.
Png solid(int width, int height, Rgba top, Rgba bottom);

// A window and a scratch directory for image files.
class Images : public testing::Test
{
  protected:
    void SetUp() override { test_window(); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        return dir.write(name, bytes);
    }

    TempDir dir{"batch2d-images-"};
};

// Images with the textured batch, a camera in window units on binding 0
// and a black screen.
class TexturedImages : public Images
{
  protected:
    void SetUp() override;

    Window window = nullptr;
    Camera* camera = nullptr;
};

#endif
