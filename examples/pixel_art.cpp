// A low-resolution game scene: a 320x180 tile map with sprites, shapes and
// text drawn into a render target, presented in the window at the largest
// whole scale (3 in this 1024x640 window), with bars of the clear colour.
// The mouse is mapped into the target: a marker outlines the texel under it.
//
// The layers are flushed one after another (tiles and sprites, then shapes,
// then text), so each lies on top of the one before whatever the batches'
// creation order. The target is opaque (cleared with alpha 1), so the
// default blend mode draws into it as into the window.
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h> // compiled in stb_image_write.cpp

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/render_target.h>
#include <batch2d/shapes.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

static const int CELL = 16;
static const int CELLS = 4; // grass, water, brick, player

static Texture make_sheet(void)
{
    static unsigned char sheet[CELLS * CELL * CELL * 4];
    for (int cell = 0; cell < CELLS; cell++)
        for (int y = 0; y < CELL; y++)
            for (int x = 0; x < CELL; x++) {
                unsigned char* p = sheet + ((size_t)y * CELLS * CELL + cell * CELL + x) * 4;
                unsigned r = 0, g = 0, b = 0, a = 255;
                if (cell == 0) { // grass with tufts
                    const bool tuft = (x * 7 + y * 5) % 11 == 0;
                    r = 70, g = tuft ? 170 : 140, b = 60;
                } else if (cell == 1) { // water with ripples
                    const bool ripple = (x + 2 * y) % 8 == 0;
                    r = 40, g = ripple ? 140 : 100, b = ripple ? 230 : 200;
                } else if (cell == 2) { // bricks
                    const bool mortar = y % 4 == 0 || (x + (y / 4 % 2) * 4) % 8 == 0;
                    r = mortar ? 150 : 170, g = mortar ? 140 : 80, b = mortar ? 130 : 60;
                } else { // a little figure facing right, transparent around
                    const bool head = x >= 5 && x <= 10 && y >= 1 && y <= 6;
                    const bool body = x >= 4 && x <= 11 && y >= 7 && y <= 12;
                    const bool legs = (x == 5 || x == 6 || x == 9 || x == 10) && y >= 13;
                    const bool eye = x == 9 && y == 3;
                    if (eye)
                        r = 20, g = 20, b = 30;
                    else if (head)
                        r = 250, g = 210, b = 170;
                    else if (body)
                        r = 200, g = 50, b = 60;
                    else if (legs)
                        r = 50, g = 60, b = 120;
                    else
                        a = 0;
                }
                p[0] = (unsigned char)r;
                p[1] = (unsigned char)g;
                p[2] = (unsigned char)b;
                p[3] = (unsigned char)a;
            }
    char dir[] = "/tmp/batch2d-pixel-art-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        exit(1);
    const std::string path = std::string(dir) + "/sheet.png";
    stbi_write_png(path.c_str(), CELLS * CELL, CELL, 4, sheet, CELLS * CELL * 4);
    Texture texture = load_texture(path.c_str());
    remove(path.c_str());
    remove(dir);
    set_texture_filter(texture, TEXTURE_FILTER_NEAREST);
    return texture;
}

// Which cell each 16x16 tile of the 20 x 12 map shows: a pond, a wall, grass.
static int tile_at(int col, int row)
{
    const int dx = col - 14, dy = row - 7;
    if (dx * dx + 2 * dy * dy < 10)
        return 1;
    if (row == 2 && col >= 2 && col <= 8)
        return 2;
    return 0;
}

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(1024, 640, "pixel_art");
    enable_debugging();
    setup_quads();
    setup_textures();
    setup_text();
    set_draw_order(DRAW_ORDER_CALLS); // tiles, then shapes, then text on top
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    Texture sheet = make_sheet();
    Font* font = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 10);
    RenderTarget* screen = create_render_target(320, 180);

    const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    const vec2 path[] = {{24, 150}, {70, 120}, {120, 135}, {160, 100}, {200, 110}};
    long frame = 0;
    bool running = true;
    while (running) {
        process_input(window);

        begin_render_target(screen);
        update_camera_size(camera, screen->width, screen->height);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // Tiles, then the player walking along the wall and two coins' glints.
        for (int row = 0; row < 12; row++)
            for (int col = 0; col < 20; col++)
                draw_texture_region(sheet, vec4{(float)(CELL * tile_at(col, row)), 0, CELL, CELL},
                                    vec2{8.0f + CELL * col, 8.0f + CELL * row}, vec2{CELL, CELL},
                                    white);
        const float walk = (float)(frame % 120);
        draw_texture_region(sheet, vec4{CELL * 3, 0, CELL, CELL}, vec2{60.0f + walk, 64.0f},
                            vec2{CELL, CELL}, white);

        // Shapes: a sun with a halo, a trail, a flag, coins, the HUD.
        draw_ring(vec2{286, 30}, 17.0f, 20.0f, vec4{1.0f, 0.9f, 0.4f, 0.5f});
        draw_circle(vec2{286, 30}, 14.0f, vec4{1.0f, 0.85f, 0.3f, 1.0f});
        draw_polyline(path, 5, 3.0f, vec4{0.85f, 0.75f, 0.5f, 1.0f}, false);
        draw_line(vec2{200, 110}, vec2{200, 84}, 2.0f, vec4{0.3f, 0.2f, 0.1f, 1.0f});
        draw_triangle(vec2{201, 84}, vec2{216, 89}, vec2{201, 94}, vec4{0.9f, 0.2f, 0.2f, 1.0f});
        draw_circle(vec2{110, 160}, 4.0f, vec4{1.0f, 0.8f, 0.1f, 1.0f});
        draw_circle(vec2{130, 160}, 4.0f, vec4{1.0f, 0.8f, 0.1f, 1.0f});
        draw_quad(vec2{60, 170}, vec2{104, 12}, vec4{0.1f, 0.1f, 0.15f, 0.8f});
        draw_quad(vec2{46, 170}, vec2{72, 6}, vec4{0.9f, 0.2f, 0.2f, 1.0f});
        draw_rect_outline(vec2{60, 170}, vec2{104, 12}, 1.0f, white);

        // The texel under the mouse.
        double mouse_x = 0.0, mouse_y = 0.0;
        glfwGetCursorPos(window, &mouse_x, &mouse_y);
        const vec2 texel = window_to_target(screen, window, PRESENT_INTEGER_SCALE,
                                            vec2{(float)mouse_x, (float)mouse_y});
        draw_rect_outline(vec2{floorf(texel.x) + 0.5f, floorf(texel.y) + 0.5f}, vec2{5, 5}, 1.0f,
                          vec4{1.0f, 1.0f, 1.0f, 0.8f});

        char score[32];
        snprintf(score, sizeof score, "SCORE %04ld", 40 + frame % 10);
        draw_text(font, score, vec2{8, 6}, white);
        end_render_target();

        // The bars take the clear colour.
        glClearColor(0.08f, 0.06f, 0.1f, 1.0f);
        present_render_target(screen, window, PRESENT_INTEGER_SCALE);

        frame++;
        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
