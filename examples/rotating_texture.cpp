// A textured quad spinning about its centre: the transform is built with the
// math module and drawn with draw_texture_trans.
#include <GLFW/glfw3.h>

#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>
#include <batch2d/vecmath.h>

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(800, 600, "rotating texture");
    enable_debugging();
    setup_textures();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    Texture cat = load_texture("assets/cat.png");

    long frame = 0;
    bool running = true;
    while (running) {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.15f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // mat4Multiply(a, b) applies a first: scale, then rotate, then move.
        float angle = 0.6f + 0.02f * (float)frame++;
        mat4 transform =
            mat4Multiply(mat4Multiply(mat4Scale(300.0f, 300.0f, 1.0f), mat4RotateZ(angle)),
                         mat4Translate(400.0f, 300.0f, 0.0f));
        draw_texture_trans(cat, transform, vec4{1, 1, 1, 1});
        // A small tinted copy orbiting the big one.
        vec3 orbit =
            vec3RotateByAxisAngle(vec3{220.0f, 0.0f, 0.0f}, vec3{0.0f, 0.0f, 1.0f}, -angle);
        draw_texture(cat, vec2{400.0f + orbit.x, 300.0f + orbit.y}, vec2{96.0f, 96.0f},
                     vec4{0.5f, 0.8f, 1.0f, 1.0f});
        flush();

        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
