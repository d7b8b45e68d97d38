// A small arena shooter: a tile map seen through a world camera that follows
// the player and zooms, aiming with the mouse through screen_to_world,
// bullets and a laser sight, additive sparks, and a HUD on top through a
// second camera.
//
// Everything is drawn in call order (DRAW_ORDER_CALLS), and the state calls
// (use_camera, set_blend_mode) apply from the call on: the frame needs no
// flush until its end, whatever primitive or camera each layer uses.
//
// WASD or the arrow keys move, the mouse aims, the left button fires, the
// wheel zooms, P pauses. A run of --frames N plays a scripted walk and aim
// instead, so its screenshot is the same every time.
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h> // compiled in stb_image_write.cpp

#include <cmath>
#include <cstdio>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/blend.h>
#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

static const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The sheet: five 16x16 cells side by side (floor, wall, player, bullet,
// spark).
static const int CELL = 16;
enum Cell { FLOOR, WALL, PLAYER, BULLET, SPARK, CELLS };

static const int MAP_W = 40, MAP_H = 30; // tiles
static const float TILE = 32.0f;         // world units per tile

static void put(std::vector<unsigned char>& px, int cell, int x, int y, int r, int g, int b,
                int a = 255)
{
    unsigned char* p = &px[((size_t)y * CELL * CELLS + (size_t)cell * CELL + (size_t)x) * 4];
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = (unsigned char)a;
}

static void append_bytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), (unsigned char*)data, (unsigned char*)data + size);
}

// The sheet painted in memory, encoded as PNG and loaded from memory.
static Texture make_sheet(void)
{
    std::vector<unsigned char> px((size_t)CELL * CELLS * CELL * 4);
    for (int y = 0; y < CELL; y++) {
        for (int x = 0; x < CELL; x++) {
            const bool grid = x == 0 || y == 0;
            put(px, FLOOR, x, y, grid ? 38 : 48, grid ? 44 : 56, grid ? 58 : 70);
            const bool brick = y % 8 == 0 || (x + (y / 8) * 8) % 16 == 0;
            put(px, WALL, x, y, brick ? 70 : 120, brick ? 50 : 80, brick ? 45 : 60);
            // The player looks along +x: a round body with a barrel.
            const float dx = (float)x - 7.5f, dy = (float)y - 7.5f;
            const bool body = dx * dx + dy * dy < 36.0f;
            const bool barrel = x >= 10 && y >= 6 && y <= 9;
            if (barrel)
                put(px, PLAYER, x, y, 200, 200, 210);
            else if (body)
                put(px, PLAYER, x, y, 60, 170, 230);
            else
                put(px, PLAYER, x, y, 0, 0, 0, 0);
            put(px, BULLET, x, y, 255, 230, 120, y >= 6 && y <= 9 ? 255 : 0);
            // A soft white disc: light that adds up where sparks overlap.
            const float d = std::sqrt(dx * dx + dy * dy) / 8.0f;
            const float glow = d < 1.0f ? (1.0f - d) * (1.0f - d) : 0.0f;
            put(px, SPARK, x, y, 255, 255, 255, (int)std::lround(255.0f * glow));
        }
    }
    std::vector<unsigned char> png;
    stbi_write_png_to_func(append_bytes, &png, CELL * CELLS, CELL, 4, px.data(), CELL * CELLS * 4);
    Texture sheet = load_texture_from_memory(png.data(), png.size(), "game sheet");
    set_texture_filter(sheet, TEXTURE_FILTER_NEAREST);
    return sheet;
}

static bool wall_at(int col, int row)
{
    if (col <= 0 || row <= 0 || col >= MAP_W - 1 || row >= MAP_H - 1)
        return true;
    // Pillars in a loose grid, and one long wall.
    return (col % 8 == 4 && row % 7 == 3) || (row == 20 && col > 8 && col < 18);
}

static bool solid(vec2 p) { return wall_at((int)(p.x / TILE), (int)(p.y / TILE)); }

struct Bullet {
    vec2 pos, vel;
};
struct Spark {
    vec2 pos, vel;
    float life; // frames left
    vec4 color;
};

// Deterministic randomness: the picture of a scripted run never changes.
static unsigned rng_state = 12345u;
static float random01(void)
{
    rng_state = rng_state * 1664525u + 1013904223u;
    return (float)(rng_state >> 8) / 16777216.0f;
}

static void burst(std::vector<Spark>& sparks, vec2 at, int count)
{
    for (int i = 0; i < count; i++) {
        const float a = random01() * 6.2831853f;
        const float speed = 1.0f + random01() * 3.0f;
        const vec4 colour =
            i % 3 == 0 ? vec4{1.0f, 0.45f, 0.1f, 0.8f} : vec4{1.0f, 0.8f, 0.3f, 0.6f};
        sparks.push_back(Spark{at, vec2{std::cos(a) * speed, std::sin(a) * speed},
                               20.0f + random01() * 20.0f, colour});
    }
}

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    const bool scripted = run.frames_left >= 0;
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(800, 600, "game");
    enable_debugging();
    setup_quads();
    setup_textures();
    setup_text();
    set_draw_order(DRAW_ORDER_CALLS);
    Texture sheet = make_sheet();
    Font* font = load_font(sans, 20);
    Camera* world = create_camera(vec2{0.0f, 0.0f});
    Camera* ui = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    static float wheel = 0.0f;
    glfwSetScrollCallback(window, [](Window, double, double dy) { wheel += (float)dy; });

    vec2 player = {20.0f * TILE, 14.0f * TILE};
    float zoom = 1.5f;
    std::vector<Bullet> bullets;
    std::vector<Spark> sparks;
    int score = 0;
    bool paused = false;
    bool p_was_down = false;
    long frame = 0;
    bool running = true;
    while (running) {
        process_input(window);
        const bool p_down = glfwGetKey(window, GLFW_KEY_P) == GLFW_PRESS;
        if (p_down && !p_was_down)
            paused = !paused;
        p_was_down = p_down;

        // Input: the keyboard and the mouse, or the script.
        vec2 move = {0.0f, 0.0f};
        vec2 cursor = {0.0f, 0.0f};
        bool firing = false;
        if (scripted) {
            const float t = (float)frame * 0.05f;
            move = vec2{std::cos(t), std::sin(t * 0.7f)};
            cursor = vec2{500.0f + 110.0f * std::cos(t * 1.3f), 230.0f + 50.0f * std::sin(t)};
            firing = true;
            zoom = 1.5f + 0.3f * std::sin(t * 0.4f);
        } else {
            if (glfwGetKey(window, GLFW_KEY_A) == GLFW_PRESS ||
                glfwGetKey(window, GLFW_KEY_LEFT) == GLFW_PRESS)
                move.x -= 1.0f;
            if (glfwGetKey(window, GLFW_KEY_D) == GLFW_PRESS ||
                glfwGetKey(window, GLFW_KEY_RIGHT) == GLFW_PRESS)
                move.x += 1.0f;
            if (glfwGetKey(window, GLFW_KEY_W) == GLFW_PRESS ||
                glfwGetKey(window, GLFW_KEY_UP) == GLFW_PRESS)
                move.y -= 1.0f;
            if (glfwGetKey(window, GLFW_KEY_S) == GLFW_PRESS ||
                glfwGetKey(window, GLFW_KEY_DOWN) == GLFW_PRESS)
                move.y += 1.0f;
            double cx = 0.0, cy = 0.0;
            glfwGetCursorPos(window, &cx, &cy);
            cursor = vec2{(float)cx, (float)cy};
            firing = glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
            zoom = std::fmin(3.0f, std::fmax(0.75f, zoom * std::pow(1.1f, wheel)));
            wheel = 0.0f;
        }

        // The world camera keeps the player in the middle of the window.
        int width = 0, height = 0;
        glfwGetWindowSize(window, &width, &height);
        camera_centre_on(world, player, vec2{(float)width, (float)height});
        world->zoom = zoom;
        // Where the cursor points in the world: the aim.
        const vec2 aim = screen_to_world(world, window, cursor);
        const float angle = std::atan2(aim.y - player.y, aim.x - player.x);
        const vec2 dir = {std::cos(angle), std::sin(angle)};

        if (!paused) {
            const vec2 next = {player.x + move.x * 3.0f, player.y + move.y * 3.0f};
            if (!solid(vec2{next.x, player.y}))
                player.x = next.x;
            if (!solid(vec2{player.x, next.y}))
                player.y = next.y;
            if (firing && frame % 5 == 0) {
                bullets.push_back(Bullet{vec2{player.x + dir.x * 14.0f, player.y + dir.y * 14.0f},
                                         vec2{dir.x * 9.0f, dir.y * 9.0f}});
                burst(sparks, bullets.back().pos, 3);
            }
            for (size_t i = 0; i < bullets.size();) {
                Bullet& b = bullets[i];
                b.pos = vec2{b.pos.x + b.vel.x, b.pos.y + b.vel.y};
                if (solid(b.pos)) {
                    burst(sparks, b.pos, 14);
                    score += 10;
                    b = bullets.back();
                    bullets.pop_back();
                } else {
                    i++;
                }
            }
            for (size_t i = 0; i < sparks.size();) {
                Spark& s = sparks[i];
                s.pos = vec2{s.pos.x + s.vel.x, s.pos.y + s.vel.y};
                s.vel = vec2{s.vel.x * 0.92f, s.vel.y * 0.92f};
                if (--s.life <= 0.0f) {
                    s = sparks.back();
                    sparks.pop_back();
                } else {
                    i++;
                }
            }
        }

        glClearColor(0.05f, 0.05f, 0.07f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        // --- the world ---
        use_camera(world, window, ubo);
        const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
        for (int row = 0; row < MAP_H; row++)
            for (int col = 0; col < MAP_W; col++)
                draw_texture_region(sheet,
                                    vec4{(float)(wall_at(col, row) ? WALL : FLOOR) * CELL, 0.0f,
                                         (float)CELL, (float)CELL},
                                    vec2{(col + 0.5f) * TILE, (row + 0.5f) * TILE},
                                    vec2{TILE, TILE}, white);
        // The laser sight: a thin coloured quad from the barrel to the aim,
        // drawn through the world camera like the sprites around it.
        const float reach = std::hypot(aim.x - player.x, aim.y - player.y);
        draw_quad_trans(
            mat4Multiply(
                mat4Multiply(mat4Scale(reach, 1.5f, 1.0f), mat4Translate(reach * 0.5f, 0.0f, 0.0f)),
                mat4Multiply(mat4RotateZ(angle), mat4Translate(player.x, player.y, 0.0f))),
            vec4{1.0f, 0.2f, 0.2f, 0.5f});
        for (const Bullet& b : bullets)
            draw_texture_ex(sheet, vec4{(float)BULLET * CELL, 0.0f, (float)CELL, (float)CELL},
                            b.pos, vec2{12.0f, 12.0f}, std::atan2(b.vel.y, b.vel.x),
                            vec2{6.0f, 6.0f}, white);
        // The player turns about its centre to face the aim.
        draw_texture_ex(sheet, vec4{(float)PLAYER * CELL, 0.0f, (float)CELL, (float)CELL}, player,
                        vec2{28.0f, 28.0f}, angle, vec2{14.0f, 14.0f}, white);

        // Sparks add light to what lies under them; the mode applies to them alone.
        set_blend_mode(BLEND_ADDITIVE);
        for (const Spark& s : sparks) {
            const float size = 8.0f + s.life * 0.6f;
            draw_texture_region(sheet, vec4{(float)SPARK * CELL, 0.0f, (float)CELL, (float)CELL},
                                s.pos, vec2{size, size}, s.color);
        }
        set_blend_mode(BLEND_ALPHA);

        // --- the HUD, in window units ---
        use_camera(ui, window, ubo);
        draw_quad(vec2{130.0f, 30.0f}, vec2{240.0f, 40.0f}, vec4{0.0f, 0.0f, 0.0f, 0.6f});
        char line[64];
        snprintf(line, sizeof line, "Score %d", score);
        draw_text(font, line, vec2{20.0f, 18.0f}, vec4{1.0f, 0.85f, 0.3f, 1.0f});
        draw_quad(vec2{660.0f, 30.0f}, vec2{240.0f, 40.0f}, vec4{0.0f, 0.0f, 0.0f, 0.6f});
        draw_quad(vec2{660.0f, 30.0f}, vec2{200.0f, 12.0f}, vec4{0.3f, 0.05f, 0.05f, 1.0f});
        draw_quad(vec2{640.0f, 30.0f}, vec2{160.0f, 12.0f}, vec4{0.9f, 0.2f, 0.15f, 1.0f});
        snprintf(line, sizeof line, "zoom %.2f", (double)zoom);
        draw_text(font, line, vec2{20.0f, 560.0f}, vec4{0.8f, 0.85f, 0.9f, 1.0f});
        // The crosshair, where the cursor is.
        draw_quad(cursor, vec2{18.0f, 2.0f}, white);
        draw_quad(cursor, vec2{2.0f, 18.0f}, white);
        if (paused) {
            draw_quad(vec2{400.0f, 300.0f}, vec2{320.0f, 120.0f}, vec4{0.1f, 0.1f, 0.2f, 0.9f});
            const vec2 size = measure_text(font, "PAUSED");
            draw_text(font, "PAUSED", vec2{400.0f - size.x / 2.0f, 300.0f - size.y / 2.0f}, white);
        }
        flush();

        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
        frame++;
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
