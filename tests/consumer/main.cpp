// Draws a few frames of coloured and textured quads and a line of text, then
// checks one pixel, that the installed cat image was found and that the font
// loaded.
//
// Like many programs, this one compiles stb_image and stb_image_write itself,
// beside the library's own copies: it links only if the library keeps its
// copies private, and its own flip-on-write setting must not turn the
// library's screenshot upside down.
#include <GLFW/glfw3.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <batch2d/camera.h>
#include <batch2d/events.h>
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/screenshot.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

// A 3 x 2 image encoded by this program's stb_image_write, loaded by the
// library's decoder: its size comes back, not the 2 x 2 fallback's.
bool own_png_loads()
{
    const unsigned char rgba[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                           0,   0, 0, 255, 9, 9,   9, 255, 7, 7, 7,   255};
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba, 3 * 4, 3, 2, 4, &size);
    if (png == NULL)
        return false;
    Texture texture = load_texture_from_memory(png, (size_t)size, "own png");
    free(png);
    vec2 got = texture_size(texture);
    return got.x == 3.0f && got.y == 2.0f;
}

// The library's screenshot file, decoded by this program's stb_image, holds
// what read_pixels reads: top row first, whatever this program's own copy
// of stb_image_write was told.
bool screenshot_upright(Window window, int width, int height)
{
    stbi_flip_vertically_on_write(1);
    std::vector<unsigned char> read((size_t)width * height * 4);
    if (!read_pixels(window, read.data(), read.size()) || !save_screenshot(window, "consumer.png"))
        return false;
    int w = 0, h = 0, channels = 0;
    unsigned char* file = stbi_load("consumer.png", &w, &h, &channels, 4);
    bool same =
        file != NULL && w == width && h == height && memcmp(file, read.data(), read.size()) == 0;
    stbi_image_free(file);
    return same;
}

} // namespace

int main()
{
    Window window = create_window(320, 240, "consumer");
    enable_debugging();
    setup_quads();
    setup_textures();
    setup_text();
    Camera* camera = create_camera(vec2{0, 0});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    Texture missing = load_texture("no-such-image.png");
    // Installed with the package, beside the shaders.
    Texture cat = load_texture("assets/cat.png");
    vec2 cat_size = texture_size(cat);
    Font* font = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
    bool own_png = own_png_loads();
    unsigned char pixel[4] = {};
    bool upright = false;
    for (int frame = 0; frame < 3; frame++) {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_quad(vec2{80, 120}, vec2{100, 100}, vec4{0, 1, 0, 1});
        draw_texture(missing, vec2{240, 120}, vec2{100, 100}, vec4{1, 1, 1, 1});
        draw_texture_region(cat, vec4{0, 0, cat_size.x, cat_size.y}, vec2{160, 60}, vec2{64, 64},
                            vec4{1, 1, 1, 1});
        draw_text(font, "Score: 42", vec2{10, 10}, vec4{1, 1, 1, 1});
        flush();
        glReadPixels(80, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        if (frame == 2) {
            int width = 0, height = 0;
            glfwGetFramebufferSize(window, &width, &height);
            upright = screenshot_upright(window, width, height);
        }
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    bool green = pixel[0] == 0 && pixel[1] == 255 && pixel[2] == 0;
    bool cat_found = cat_size.x > 2.0f && cat_size.y > 2.0f; // not the 2x2 fallback
    bool font_found = !font->fallback;
    bool ok = green && cat_found && font_found && own_png && upright;
    printf("consumer: %s\n", !green        ? "wrong pixel"
                             : !cat_found  ? "no cat image"
                             : !font_found ? "no font"
                             : !own_png    ? "its own PNG did not load"
                             : !upright    ? "the screenshot is not what read_pixels read"
                                           : "ok");
    return ok ? 0 : 1;
}
