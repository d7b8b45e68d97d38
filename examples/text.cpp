// Text in two sizes over coloured panels: a score that changes every frame,
// a kerned pair, Latin-1 words, text centred with measure_text, and what a
// font file that cannot be loaded looks like. Drawn in call order: the text
// drawn after a panel lies on it, whatever the fonts and whatever order the
// batches were made in.
#include <GLFW/glfw3.h>

#include <cstdio>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/text.h>
#include <batch2d/uniform_buffer.h>

static const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
static const char* const bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(800, 600, "text");
    enable_debugging();
    setup_quads();
    setup_text();
    set_draw_order(DRAW_ORDER_CALLS);
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    Font* title = load_font(bold, 40);
    Font* body = load_font(sans, 18);
    Font* missing = load_font("assets/no-such-font.ttf", 18);

    const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    const vec4 gold = {1.0f, 0.8f, 0.3f, 1.0f};
    const vec4 grey = {0.7f, 0.75f, 0.8f, 1.0f};
    long frame = 0;
    bool running = true;
    while (running) {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // The panels under the text: a score panel and a translucent bar.
        draw_quad(vec2{400.0f, 80.0f}, vec2{440.0f, 90.0f}, vec4{0.2f, 0.25f, 0.4f, 1.0f});
        draw_quad(vec2{400.0f, 450.0f}, vec2{700.0f, 50.0f}, vec4{1.0f, 1.0f, 1.0f, 0.15f});

        // The score, centred on its panel.
        char score[64];
        snprintf(score, sizeof score, "Score: %06ld", 1230 + frame * 10);
        const vec2 size = measure_text(title, score);
        draw_text(title, score, vec2{400.0f - size.x / 2.0f, 80.0f - size.y / 2.0f}, gold);

        // Body text in one font: one submission.
        char kerned[96];
        const float apart = measure_text(body, "A").x + measure_text(body, "V").x;
        snprintf(kerned, sizeof kerned, "Kerned pairs: AV To Wa Ty (\"AV\" is %.0f px narrower)",
                 apart - measure_text(body, "AV").x);
        draw_text(body, kerned, vec2{60.0f, 170.0f}, white);
        draw_text(body,
                  "Latin-1: Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65, Stra\xC3\x9F\x65, "
                  "\xC3\x86r\xC3\xB8sk\xC3\xB8\x62ing, \xC2\xA1Ol\xC3\xA9!",
                  vec2{60.0f, 210.0f}, white);
        draw_text(body, "Lines break at '\\n':\n  one line height down,\n  and again.",
                  vec2{60.0f, 260.0f}, grey);
        draw_text(body, "Not in the atlas: \xE2\x82\xAC \xE2\x9C\x93, bad UTF-8: \xFF\xC3(",
                  vec2{60.0f, 360.0f}, grey);

        // The large size again, over the bar.
        draw_text(title, "AVATAR \xC3\x80 la carte", vec2{70.0f, 426.0f}, white);

        // A font that could not be loaded shows boxes, not nothing.
        draw_text(missing, "missing font", vec2{60.0f, 520.0f}, vec4{1.0f, 0.4f, 0.4f, 1.0f});
        flush();

        frame++;
        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
