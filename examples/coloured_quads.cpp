// Coloured quads through the orthographic camera: positions are window
// coordinates, x to the right and y downwards from the top-left corner.
#include <GLFW/glfw3.h>

#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/uniform_buffer.h>

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(800, 600, "coloured quads");
    enable_debugging();
    setup_quads();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));

    bool running = true;
    while (running) {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // A 12 x 8 grid of cells, shaded by position.
        for (int row = 0; row < 8; row++) {
            for (int col = 0; col < 12; col++) {
                vec2 centre = {60.0f + col * 62.0f, 80.0f + row * 62.0f};
                vec4 colour = {col / 11.0f, row / 7.0f, 0.6f, 1.0f};
                draw_quad(centre, vec2{54.0f, 54.0f}, colour);
            }
        }
        // Translucent bars over the grid: alpha blending is on.
        draw_quad(vec2{400.0f, 300.0f}, vec2{700.0f, 60.0f}, vec4{1, 1, 1, 0.35f});
        draw_quad(vec2{400.0f, 300.0f}, vec2{60.0f, 500.0f}, vec4{0, 0, 0, 0.5f});
        flush();

        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
