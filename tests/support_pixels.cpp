/*
 * Reads pixels back from the window and from textures, and checks them. Window coordinates count y
 * from the top, so a read flips both its start row and the order of its rows; read_pixel and
 * ink_box rely on that same top-down layout. expect_fallback loads a file that should fail and
 * compares the printed line, pixels and parameters with the constants defined here. The reads need
 * a current GL context.
 */
#include "support_pixels.h"

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "support_lines.h"

std::string rgba_text(Rgba p)
{
    char buf[48];
    snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", p.r, p.g, p.b, p.a);
    return buf;
}

// Alpha is not compared. The bound is inclusive: with tolerance 2, a wanted 100 accepts 98 to 102.
bool near_rgb(Rgba got, Rgba want, int tolerance)
{
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// The region must lie inside the window, because GL leaves pixels read from outside it undefined.
Region read_region(int x, int y, int width, int height, int window_height)
{
    Region region{x, y, width, height, {}};
    // Rows of RGBA8 pixels are whole multiples of 4 bytes: the default pack
    // alignment leaves no gaps between them.
    std::vector<Rgba> bottom_up((size_t)width * (size_t)height);
    glFinish();
    // GL's rows count from the bottom.
    glReadPixels(x, window_height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 bottom_up.data());
    region.pixels.reserve(bottom_up.size());
    // With window_height 600, y 10 and height 20, the read starts at GL row 570. Buffer row 19 is
    // then window row 10 and has to be copied first.
    for (int row = height - 1; row >= 0; row--)
        region.pixels.insert(region.pixels.end(), bottom_up.begin() + (ptrdiff_t)row * width,
                             bottom_up.begin() + (ptrdiff_t)(row + 1) * width);
    return region;
}

Rgba read_pixel(int x, int y, int window_height)
{
    return read_region(x, y, 1, 1, window_height).pixels[0];
}

// --- textures ----------------------------------------------------------------

TextureImage read_texture(uint32_t name)
{
    TextureImage image;
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_HEIGHT, &image.height);
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_INTERNAL_FORMAT, &image.format);
    // Four bytes per pixel, since the read converts to RGBA whatever the internal format. If it
    // writes nothing, the 0xCD filling remains and cannot pass for black or transparent pixels.
    image.pixels.assign((size_t)image.width * image.height * 4, 0xCD);
    glGetTextureImage(name, 0, GL_RGBA, GL_UNSIGNED_BYTE, (GLsizei)image.pixels.size(),
                      image.pixels.data());
    return image;
}

TextureParams read_texture_params(uint32_t name)
{
    TextureParams p{};
    glGetTextureParameteriv(name, GL_TEXTURE_WRAP_S, &p.wrap_s);
    glGetTextureParameteriv(name, GL_TEXTURE_WRAP_T, &p.wrap_t);
    glGetTextureParameteriv(name, GL_TEXTURE_MIN_FILTER, &p.min_filter);
    glGetTextureParameteriv(name, GL_TEXTURE_MAG_FILTER, &p.mag_filter);
    glGetTextureParameteriv(name, GL_TEXTURE_IMMUTABLE_LEVELS, &p.levels);
    return p;
}

// Two rows of two pixels, a checkerboard of opaque black and magenta with black first.
const std::vector<uint8_t> kFallbackPixels = {0,   0, 0,   255, 255, 0, 255, 255,
                                              255, 0, 255, 255, 0,   0, 0,   255};
const TextureParams kDecodedParams{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, 1};
const TextureParams kFallbackParams{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, 1};

double expect_fallback(const std::string& path, const std::string& reason)
{
    std::string out;
    // The time returned covers the load and its capture, not the checks that follow.
    const auto start = std::chrono::steady_clock::now();
    const uint32_t name = load_logged(path, &out);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    // Without a reason any reason passes, but the output must still be a single line that starts
    // with the failure text for this name and path.
    if (reason.empty()) {
        std::string prefix = texture_failure_line(name, path, "");
        prefix.pop_back(); // the newline
        EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
        EXPECT_EQ(split_lines(out).size(), 1u) << out;
    } else {
        EXPECT_EQ(out, texture_failure_line(name, path, reason));
    }
    const TextureImage image = read_texture(name);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.format, GL_RGBA8);
    EXPECT_EQ(image.pixels, kFallbackPixels);
    EXPECT_EQ(read_texture_params(name), kFallbackParams);
    return seconds;
}

std::vector<int> ink_box(const Region& r)
{
    // The right and bottom edges are exclusive: a single lit pixel at (3, 5) gives {3, 5, 4, 6}.
    // Alpha does not count as ink.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = r.y; y < r.y + r.height; y++)
        for (int x = r.x; x < r.x + r.width; x++) {
            const Rgba p = r.at(x, y);
            if (p.r != 0 || p.g != 0 || p.b != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
        }
    // A lit pixel at x = 0 already sets x1 to 1, so a negative x1 means that none was found.
    if (x1 < 0)
        return {-1, -1, -1, -1};
    return {x0, y0, x1, y1};
}
