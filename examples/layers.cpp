// A tile map with a player and a UI on top: what a small 2D game draws.
//
// Tiles and the player come from one pixel-art sprite sheet, drawn cell by
// cell with draw_texture_region and nearest filtering. The UI is coloured
// quads. Drawn in call order: the UI, drawn last, lies on top although its
// batch was made first, with no flush in between. Arrow keys move the player.
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h> // compiled in stb_image_write.cpp

#include <cstdio>
#include <cstdlib>
#include <string>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

// The sheet: four 8x8 cells side by side (grass, water, stone, player).
static const int CELL = 8;

static void paint_cell(unsigned char* sheet, int cell, int x, int y, unsigned r, unsigned g,
                       unsigned b, unsigned a = 255)
{
    unsigned char* p = sheet + ((size_t)y * 4 * CELL + cell * CELL + x) * 4;
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = (unsigned char)a;
}

static Texture make_sheet(void)
{
    unsigned char sheet[4 * CELL * CELL * 4];
    for (int y = 0; y < CELL; y++) {
        for (int x = 0; x < CELL; x++) {
            bool dot = (x * 5 + y * 3) % 7 == 0;
            paint_cell(sheet, 0, x, y, 60, dot ? 190 : 150, 60);         // grass
            paint_cell(sheet, 1, x, y, 40, 90, (x + y) % 4 ? 200 : 240); // water
            bool seam = x == 0 || y == 0 || (y == 4 && x > 0);
            paint_cell(sheet, 2, x, y, seam ? 90 : 130, seam ? 90 : 130, seam ? 95 : 135); // stone
            // The player: a yellow figure looking right (its eye and arm on
            // that side), transparent around.
            bool body = (x >= 2 && x <= 5 && y >= 1) || (x == 6 && y == 4);
            bool eye = y == 2 && x == 4;
            if (eye)
                paint_cell(sheet, 3, x, y, 30, 30, 40);
            else if (body)
                paint_cell(sheet, 3, x, y, 240, 200, 60);
            else
                paint_cell(sheet, 3, x, y, 0, 0, 0, 0);
        }
    }
    char dir[] = "/tmp/batch2d-layers-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        exit(1);
    std::string path = std::string(dir) + "/sheet.png";
    stbi_write_png(path.c_str(), 4 * CELL, CELL, 4, sheet, 4 * CELL * 4);
    Texture texture = load_texture(path.c_str());
    remove(path.c_str());
    remove(dir);
    return texture;
}

// Which cell each of the 20 x 15 tiles shows: a lake, a stone path, grass.
static int tile_at(int col, int row)
{
    int dx = col - 14, dy = row - 5;
    if (dx * dx + 2 * dy * dy < 14)
        return 1;
    if (row == 9 || col == 4)
        return 2;
    return 0;
}

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(800, 600, "layers");
    enable_debugging();
    setup_quads();
    setup_textures();
    set_draw_order(DRAW_ORDER_CALLS);
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    Texture sheet = make_sheet();
    set_texture_filter(sheet, TEXTURE_FILTER_NEAREST);
    vec2 sheet_size = texture_size(sheet);
    float cell_w = sheet_size.x / 4.0f; // 8 texels
    float cell_h = sheet_size.y;

    vec2 player = {420.0f, 380.0f};
    bool facing_left = false;
    bool running = true;
    while (running) {
        process_input(window);
        if (glfwGetKey(window, GLFW_KEY_LEFT) == GLFW_PRESS) {
            player.x -= 4.0f;
            facing_left = true;
        }
        if (glfwGetKey(window, GLFW_KEY_RIGHT) == GLFW_PRESS) {
            player.x += 4.0f;
            facing_left = false;
        }
        if (glfwGetKey(window, GLFW_KEY_UP) == GLFW_PRESS)
            player.y -= 4.0f;
        if (glfwGetKey(window, GLFW_KEY_DOWN) == GLFW_PRESS)
            player.y += 4.0f;
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // Layer 1: 300 tiles of 40x40 (ten textured submissions), then the player.
        for (int row = 0; row < 15; row++)
            for (int col = 0; col < 20; col++)
                draw_texture_region(sheet, vec4{cell_w * tile_at(col, row), 0, cell_w, cell_h},
                                    vec2{20.0f + 40 * col, 20.0f + 40 * row}, vec2{40, 40},
                                    vec4{1, 1, 1, 1});
        // A negative width shows the same cell mirrored: the player faces left.
        float player_w = facing_left ? -cell_w : cell_w;
        draw_texture_region(sheet, vec4{cell_w * 3, 0, player_w, cell_h}, player, vec2{48, 48},
                            vec4{1, 1, 1, 1});

        // Layer 2: the UI, a status bar along the bottom with a health meter.
        draw_quad(vec2{400, 575}, vec2{800, 50}, vec4{0.1f, 0.1f, 0.15f, 1});
        draw_quad(vec2{130, 575}, vec2{220, 20}, vec4{0.35f, 0.05f, 0.05f, 1});
        draw_quad(vec2{100, 575}, vec2{160, 20}, vec4{0.9f, 0.15f, 0.1f, 1});
        draw_quad(vec2{680, 575}, vec2{180, 30}, vec4{0.95f, 0.8f, 0.2f, 1});
        flush();

        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
