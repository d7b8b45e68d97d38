// A game's interface over its world: an inventory whose list scrolls inside
// its panel (the list's clip nested in the panel's, in the window), a
// dialogue box whose text wraps, aligns and mixes colours, and a minimap:
// the world again through a zoomed-out camera, clipped to a square that
// world_rect_to_screen finds around the player, so the clip follows the
// camera.
//
// Everything is drawn in call order, and clips, like cameras, apply from the
// call on: the frame needs no flush until its end. Text is rasterised for
// the display's density, so it stays sharp on a scaled display.
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>

#include <batch2d/batch2d.h>
#include "example_frames.h"

static const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
static const char* const bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

static vec4 rgb(int r, int g, int b) { return vec4{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// The world: a checkerboard of grass 20 x 20 tiles of 64 units with trees
// on some of them.
static const int TILES = 20;
static const float TILE = 64.0f;

struct Palette {
    vec4 light, dark, tree, player;
};

static void draw_world(const Palette& p, vec2 player, float player_radius)
{
    for (int y = 0; y < TILES; y++)
        for (int x = 0; x < TILES; x++) {
            const vec2 centre{(x + 0.5f) * TILE, (y + 0.5f) * TILE};
            draw_quad(centre, vec2{TILE, TILE}, (x + y) % 2 == 0 ? p.light : p.dark);
            if ((x * 7 + y * 3) % 5 == 0)
                draw_circle(centre, TILE * 0.3f, p.tree);
        }
    draw_circle(player, player_radius, p.player);
}

static const char* const items[] = {
    "Rope (20 m)",  "Lantern",       "Ferry ticket", "Bread",        "Healing herb",
    "Old map",      "Silver key",    "Fishing rod",  "Compass",      "Letter to Mira",
    "Flint",        "Wool blanket",  "Tin cup",      "Whetstone",    "Harbour pass",
    "Dried apples", "Spare buttons", "Candle stub",  "Lucky pebble", "Empty bottle",
};
static const int ITEMS = sizeof items / sizeof items[0];

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    Window window = create_window(800, 600, "interface");
    enable_debugging();
    setup_quads();
    setup_text();
    set_draw_order(DRAW_ORDER_CALLS);
    Camera* world_camera = create_camera(vec2{0.0f, 0.0f});
    Camera* map_camera = create_camera(vec2{0.0f, 0.0f});
    Camera* hud_camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    // One atlas texel per framebuffer pixel, whatever the display's scale.
    const float density = window_pixel_ratio(window);
    Font* title = load_font_scaled(bold, 20, density);
    Font* body = load_font_scaled(sans, 16, density);

    const Palette world = {rgb(70, 120, 60), rgb(60, 105, 52), rgb(35, 75, 40), rgb(60, 170, 230)};
    const Palette map = {rgb(40, 60, 90), rgb(34, 52, 80), rgb(90, 110, 150), rgb(255, 220, 80)};
    const vec4 panel = rgb(28, 30, 40);
    const vec4 row_even = rgb(52, 56, 74);
    const vec4 row_odd = rgb(44, 47, 63);
    const vec4 edge = rgb(200, 190, 150);
    const vec4 white = rgb(255, 255, 255);
    const vec4 grey = rgb(150, 155, 170);

    // The panels, in window units.
    const vec4 inventory = {30.0f, 40.0f, 260.0f, 400.0f};
    const vec4 list = {40.0f, 84.0f, 240.0f, 346.0f};
    const vec4 dialogue = {320.0f, 420.0f, 450.0f, 150.0f};
    const vec2 map_centre = {690.0f, 120.0f};
    const float map_zoom = 0.2f;
    const float map_reach = 400.0f; // world units from the player to the map's edge

    const TextRun lines[] = {
        {"Mira: ", rgb(255, 200, 60)},
        {"The bridge to the ", white},
        {"north", rgb(120, 190, 255)},
        {" is out. Take the ", white},
        {"ferry", rgb(110, 230, 120)},
        {" before the tide turns, and keep the toll ready: the ferryman does not "
         "wait for anyone.",
         white},
    };

    long frame = 0;
    bool running = true;
    while (running) {
        process_input(window);
        glClearColor(0.08f, 0.09f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const float t = (float)frame * 0.02f;
        const vec2 player = {640.0f + 200.0f * cosf(t), 640.0f + 150.0f * sinf(t * 1.3f)};
        int width = 0, height = 0;
        glfwGetWindowSize(window, &width, &height);
        const vec2 area = {(float)width, (float)height};

        // The world, its camera on the player.
        camera_centre_on(world_camera, player, area);
        use_camera(world_camera, window, ubo);
        draw_world(world, player, 14.0f);

        use_camera(hud_camera, window, ubo);

        // The inventory: the panel's clip holds its title, which is wider;
        // the list's, inside it, holds the rows as they scroll past.
        push_clip_rect(inventory);
        draw_quad(vec2{inventory.x + inventory.z / 2, inventory.y + inventory.w / 2},
                  vec2{inventory.z, inventory.w}, panel);
        draw_text(title, "Inventory of the travelling merchant", vec2{44.0f, 50.0f}, edge);
        push_clip_rect(list);
        const float row = 36.0f;
        const float scroll = (float)(((long)frame * 2 + 22) % (long)(ITEMS * row - list.w));
        for (int i = 0; i < ITEMS; i++) {
            const float y = list.y + (float)i * row - scroll;
            if (y + row < list.y || y > list.y + list.w)
                continue;
            // Rows wider than the list: its clip trims them.
            draw_quad(vec2{160.0f, y + row / 2}, vec2{300.0f, row - 2.0f},
                      i % 2 == 0 ? row_even : row_odd);
            draw_text(body, items[i], vec2{52.0f, y + 8.0f}, white);
        }
        pop_clip_rect();
        pop_clip_rect();
        draw_rect_outline(vec2{inventory.x + inventory.z / 2, inventory.y + inventory.w / 2},
                          vec2{inventory.z, inventory.w}, 2.0f, edge);

        // The dialogue: runs of colour wrapped in the box, a centred heading
        // and a right-aligned hint.
        draw_quad(vec2{dialogue.x + dialogue.z / 2, dialogue.y + dialogue.w / 2},
                  vec2{dialogue.z, dialogue.w}, panel);
        draw_rect_outline(vec2{dialogue.x + dialogue.z / 2, dialogue.y + dialogue.w / 2},
                          vec2{dialogue.z, dialogue.w}, 2.0f, edge);
        draw_text_box(title, "The Harbour", vec4{dialogue.x, dialogue.y + 8.0f, dialogue.z, 0.0f},
                      TEXT_ALIGN_CENTRE, edge);
        draw_text_runs(body, lines, sizeof lines / sizeof lines[0],
                       vec4{dialogue.x + 16.0f, dialogue.y + 40.0f, dialogue.z - 32.0f, 80.0f},
                       TEXT_ALIGN_LEFT);
        draw_text_box(body, "[Space] continue",
                      vec4{dialogue.x, dialogue.y + dialogue.w - 28.0f, dialogue.z - 16.0f, 0.0f},
                      TEXT_ALIGN_RIGHT, grey);

        // The minimap: the world zoomed out with the player at the map's
        // centre, clipped to the box of the world around the player.
        map_camera->zoom = map_zoom;
        // map_centre = c + zoom * (player + position - c), c the window's centre.
        map_camera->position =
            vec3{(map_centre.x - area.x / 2) / map_zoom + area.x / 2 - player.x,
                 (map_centre.y - area.y / 2) / map_zoom + area.y / 2 - player.y, -3.0f};
        use_camera(map_camera, window, ubo);
        const vec4 reach = {player.x - map_reach, player.y - map_reach, 2 * map_reach,
                            2 * map_reach};
        const vec4 map_box = world_rect_to_screen(map_camera, window, reach);
        push_clip_rect(map_box);
        draw_world(map, player, 40.0f);
        pop_clip_rect();
        use_camera(hud_camera, window, ubo);
        draw_rect_outline(vec2{map_box.x + map_box.z / 2, map_box.y + map_box.w / 2},
                          vec2{map_box.z + 4.0f, map_box.w + 4.0f}, 2.0f, edge);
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
