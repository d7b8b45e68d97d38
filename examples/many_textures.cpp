// 48 different textures in one frame: a textured batch holds one texture
// per slot, up to 32, so the 33rd quad submits the first 32 and the frame
// takes two draw calls. The textures are generated as PNG files first.
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h> // compiled in stb_image_write.cpp

#include <cstdio>
#include <cstdlib>
#include <string>

#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(800, 600, "many textures");
    enable_debugging();
    setup_textures();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));

    // 48 little 4x4 images: a hue each, with a darker corner texel.
    char dir[] = "/tmp/batch2d-many-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    Texture textures[48];
    for (int t = 0; t < 48; t++) {
        unsigned char px[4 * 4 * 4];
        for (int i = 0; i < 16; i++) {
            float h = (float)t / 48.0f, k = i == 0 ? 0.4f : 1.0f;
            px[i * 4 + 0] = (unsigned char)(255 * k * (0.5f + 0.5f * (h < 0.5f ? 1 - 2 * h : 0)));
            px[i * 4 + 1] = (unsigned char)(255 * k * (h < 0.5f ? 2 * h : 2 - 2 * h));
            px[i * 4 + 2] = (unsigned char)(255 * k * (h > 0.5f ? 2 * h - 1 : 0.2f));
            px[i * 4 + 3] = 255;
        }
        std::string path = std::string(dir) + "/" + std::to_string(t) + ".png";
        stbi_write_png(path.c_str(), 4, 4, 4, px, 16);
        textures[t] = load_texture(path.c_str());
        remove(path.c_str());
    }
    remove(dir);

    bool running = true;
    while (running) {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int t = 0; t < 48; t++)
            draw_texture(textures[t], vec2{75.0f + (t % 8) * 93.0f, 60.0f + (t / 8) * 96.0f},
                         vec2{84.0f, 84.0f}, vec4{1, 1, 1, 1});
        flush();
        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    // 48 textures in one frame: the first 32 submitted when the 33rd needed
    // a slot, the last 16 by flush.
    printf("last frame: %u submissions, %u vertices\n", texture_quad_batch->last_frame.draw_calls,
           texture_quad_batch->last_frame.total_verts);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
