// The demo: an 800x600 window that draws one image 32 times a frame at
// random places through an orthographic camera, and prints how long each
// frame took. Escape or the window's close button ends it.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/events.h>
#include <batch2d/init.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

int main(void)
{
    // One line at a time, so a log piped to a file or a pager is complete
    // up to the last frame even when the process is killed.
    setvbuf(stdout, NULL, _IOLBF, 0);
    Window window = create_window(800, 600, "test");
    // Unthrottled swaps, so the timing line shows the real cost of a frame.
    glfwSwapInterval(0);
    // Before anything else touches GL, so set-up reports are printed too.
    enable_debugging();

    // Scene set-up. Nothing is freed: it all lives until the process ends.
    setup_textures();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    Texture texture = load_texture("assets/cat.png");

    double last_time = glfwGetTime();
    while (!glfwWindowShouldClose(window)) {
        process_input(window);

        // Scene update: the matrices reach the shaders before any drawing.
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);

        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // Scene drawing. rand is never seeded: every run draws the same
        // sequence of positions.
        for (int i = 0; i < 32; i++) {
            float x = (float)(rand() % 600);
            float y = (float)(rand() % 600);
            draw_texture(texture, vec2{x, y}, vec2{500.0f, 500.0f}, vec4{1.0f, 1.0f, 1.0f, 1.0f});
        }
        flush();

        double now = glfwGetTime();
        double frame_time = now - last_time;
        printf("frame_time: %lf fps: %lf\n", frame_time, 1.0 / frame_time);

        glfwSwapBuffers(window);
        glfwPollEvents();
        last_time = now;
    }

    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
