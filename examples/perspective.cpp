// The perspective camera: 45 degrees vertical field of view, camera at
// z = -3 looking at the z = 0 plane, so one world unit is about a third of
// the window's height. Quads farther along -z look smaller.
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
    // GLFW's depth and stencil buffers stay: 3D drawing with a depth test
    // needs them (this corridor is drawn far to near without one).
    Window window = create_window(800, 600, "perspective");
    enable_debugging();
    setup_quads();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    camera->projection = CAMERA_PERSPECTIVE;
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));

    bool running = true;
    while (running) {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.05f, 0.05f, 0.08f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // A corridor of square frames receding into the distance, each
        // made of four bars, drawn far to near (there is no depth test).
        for (int i = 9; i >= 0; i--) {
            float z = -2.0f * (float)i;
            float shade = 1.0f - (float)i / 10.0f;
            vec4 colour = {0.9f * shade, 0.5f * shade, 0.2f, 1.0f};
            const float bars[4][4] = {// centre x, centre y, width, height
                                      {0.0f, 0.75f, 1.6f, 0.1f},
                                      {0.0f, -0.75f, 1.6f, 0.1f},
                                      {0.75f, 0.0f, 0.1f, 1.6f},
                                      {-0.75f, 0.0f, 0.1f, 1.6f}};
            for (const auto& b : bars)
                draw_quad_trans(
                    mat4Multiply(mat4Scale(b[2], b[3], 1.0f), mat4Translate(b[0], b[1], z)),
                    colour);
        }
        // One unit square at z = 0, centred on the origin.
        draw_quad(vec2{0.0f, 0.0f}, vec2{0.2f, 0.2f}, vec4{0.3f, 0.8f, 0.4f, 1.0f});
        flush();

        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
