// Read-back: the window's pixels, one at a time or a rectangle at once, and
// the level and parameters of a texture, with what the fallback texture
// holds.
#ifndef BATCH2D_TESTS_SUPPORT_PIXELS_H
#define BATCH2D_TESTS_SUPPORT_PIXELS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
// "(r, g, b, a)".
std::string rgba_text(Rgba p);
// Red, green and blue each within tolerance of want (alpha not compared).
bool near_rgb(Rgba got, Rgba want, int tolerance);

// A rectangle of the window's pixels, in window coordinates (x from the
// left, y from the top).
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<Rgba> pixels; // row by row, the top row first
    // The pixel at window coordinates (px, py), which lie in the rectangle.
    Rgba at(int px, int py) const
    {
        return pixels[(size_t)(py - y) * (size_t)width + (size_t)(px - x)];
    }
    bool operator==(const Region&) const = default;
};
// The pixels of the rectangle at x, y of width x height in a window
// window_height high, once the GL has finished drawing.
Region read_region(int x, int y, int width, int height, int window_height = 600);
// The smallest rectangle of pixels in r that are not black, as x0, y0, x1,
// y1 (exclusive); all -1 when there are none.
std::vector<int> ink_box(const Region& r);
// The pixel at window coordinates (x from the left, y from the top).
Rgba read_pixel(int x, int y, int window_height = 600);

// --- textures ----------------------------------------------------------------

// Level 0 of a texture, read back as RGBA8.
struct TextureImage {
    int width = 0;
    int height = 0;
    int format = 0; // internal format
    std::vector<uint8_t> pixels;
};
TextureImage read_texture(uint32_t name);

struct TextureParams {
    int wrap_s, wrap_t, min_filter, mag_filter, levels;
    bool operator==(const TextureParams&) const = default;
};
TextureParams read_texture_params(uint32_t name);

// The 2 x 2 fallback's pixels, row 0 first: black, magenta / magenta, black.
extern const std::vector<uint8_t> kFallbackPixels;
extern const TextureParams kDecodedParams;
extern const TextureParams kFallbackParams;

// Loads path and expects the fallback texture and exactly the failure line
// with reason (an empty reason accepts any single failure line). Returns the
// seconds load_texture took.
double expect_fallback(const std::string& path, const std::string& reason);

#endif
