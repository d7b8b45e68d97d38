/*
 * Builds PNG descriptions in memory, overrides two GL limits and prepares a cleared window for
 * drawing textures. The override replaces glad's pointer for glGetIntegerv, so it reaches code
 * that calls through that pointer; passing zeros brings the real values back while the hook stays
 * in.
 */
#include "support_images.h"

#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

#include "support_lines.h"

namespace
{

// What glGetIntegerv reports instead of the GL's own limits.
GLint reported_max_texture_size = 0; // 0: the real value
GLint reported_texture_units = 0;
PFNGLGETINTEGERVPROC real_get_integerv = nullptr;

void GLAD_API_PTR limited_get_integerv(GLenum pname, GLint* data)
{
    // The real query runs first, so other names and limits left at 0 keep the driver's answer.
    real_get_integerv(pname, data);
    if (pname == GL_MAX_TEXTURE_SIZE && reported_max_texture_size > 0)
        *data = reported_max_texture_size;
    if (pname == GL_MAX_TEXTURE_IMAGE_UNITS && reported_texture_units > 0)
        *data = reported_texture_units;
}

} // namespace

// From now on glGetIntegerv reports these limits (0 for the real one).
void report_limits(GLint max_texture_size, GLint texture_units)
{
    // Hooked once only: a second swap would save limited_get_integerv as the real function, and it
    // would call itself without end.
    if (real_get_integerv == nullptr) {
        real_get_integerv = glad_glGetIntegerv;
        glad_glGetIntegerv = limited_get_integerv;
    }
    reported_max_texture_size = max_texture_size;
    reported_texture_units = texture_units;
}

// An image whose every sample differs from its neighbours.
Png pattern(int width, int height, PngColor color, int depth, bool interlaced)
{
    Png png;
    png.width = width;
    png.height = height;
    png.color = color;
    png.depth = depth;
    png.interlaced = interlaced;
    const int n = png_channels(color);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < n; c++) {
                // At x = 1, y = 0, c = 0 this gives 50. At depth 16 it becomes 50 << 8 | 97 =
                // 12897; the two bytes always differ, so a swap of them shows.
                uint16_t v = (uint16_t)((x * 37 + y * 101 + c * 59 + 13) & 255);
                if (color == PALETTE)
                    v = (uint16_t)((x + 3 * y) % 16);
                else if (depth == 16)
                    v = (uint16_t)(v << 8 | ((v * 7 + 3) & 255));
                png.samples.push_back(v);
            }
    if (color == PALETTE)
        for (int i = 0; i < 16; i++) {
            // Sixteen entries cover the indices 0 to 15 made above; the last one is (240, 120,
            // 115).
            png.palette.push_back((uint8_t)(i * 16));
            png.palette.push_back((uint8_t)(255 - i * 9));
            png.palette.push_back((uint8_t)(i * 5 + 40));
        }
    return png;
}

Png solid(int width, int height, Rgba top, Rgba bottom)
{
    Png png;
    png.width = width;
    png.height = height;
    png.color = RGBA;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // The halving rounds down: at height 3, row 0 is top and rows 1 and 2 are bottom.
            const Rgba c = y < height / 2 ? top : bottom;
            png.samples.insert(png.samples.end(), {c.r, c.g, c.b, c.a});
        }
    return png;
}

void TexturedImages::SetUp()
{
    Images::SetUp();
    window = test_window();
    capture_stdout([] { setup_textures(); });
    camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}
