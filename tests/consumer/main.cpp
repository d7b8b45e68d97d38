// Draws a few frames of coloured and textured quads and a line of text, then
// checks one pixel, that the installed cat image was found and that the font
// loaded.
#include <GLFW/glfw3.h>

#include <cstdio>

#include <batch2d/camera.h>
#include <batch2d/events.h>
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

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
    unsigned char pixel[4] = {};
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
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    bool green = pixel[0] == 0 && pixel[1] == 255 && pixel[2] == 0;
    bool cat_found = cat_size.x > 2.0f && cat_size.y > 2.0f; // not the 2x2 fallback
    bool font_found = !font->fallback;
    printf("consumer: %s\n", !green        ? "wrong pixel"
                             : !cat_found  ? "no cat image"
                             : !font_found ? "no font"
                                           : "ok");
    return green && cat_found && font_found ? 0 : 1;
}
