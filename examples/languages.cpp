// One greeting in eight languages and a sprite sheet packed at start-up.
// The Latin letters beyond Latin-1, Greek and Cyrillic are rasterised from
// DejaVu Sans the first time they are drawn; Chinese and Japanese come from
// Droid Sans Fallback, added as the font's fallback. The 64 tiles are made
// in memory, added to one atlas page and drawn with one submission.
#include <GLFW/glfw3.h>

#include <cstdio>

#include <batch2d/atlas.h>
#include <batch2d/camera.h>
#include <batch2d/events.h>
#include "example_frames.h"
#include <batch2d/init.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

static const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
static const char* const cjk = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

struct Greeting {
    const char* language;
    const char* text;
};

static const Greeting greetings[8] = {
    {"French", "Français : Bonjour, ça va ?"},
    {"Polish", "Polski: Dzień dobry, Łódź!"},
    {"Czech", "Čeština: Dobrý den, jak se máš?"},
    {"Turkish", "Türkçe: Günaydın, nasılsınız?"},
    {"Greek", "Ελληνικά: Γεια σου κόσμε"},
    {"Russian", "Русский: Здравствуй, мир"},
    {"Chinese", "中文：你好，世界"},
    {"Japanese", "日本語：こんにちは世界"},
};

// The next code point of well-formed UTF-8, advancing *s.
static uint32_t next_code_point(const char** s)
{
    const unsigned char* p = (const unsigned char*)*s;
    const int n = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? p[0] : p[0] & (0x3F >> (n - 1));
    for (int i = 1; i < n; i++)
        c = c << 6 | (p[i] & 0x3F);
    *s += n;
    return c;
}

// Tile t of the sheet: a hue of its own, lighter towards its middle.
static void make_tile(int t, unsigned char* rgba, int side)
{
    const float h = (float)t / 64.0f * 6.0f;
    const int sector = (int)h;
    const float f = h - (float)sector;
    const float rgb[6][3] = {{1, f, 0},     {1 - f, 1, 0}, {0, 1, f},
                             {0, 1 - f, 1}, {f, 0, 1},     {1, 0, 1 - f}};
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const bool rim = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            unsigned char* px = rgba + ((size_t)y * side + x) * 4;
            for (int k = 0; k < 3; k++)
                px[k] = (unsigned char)(rim ? 40.0f + 120.0f * rgb[sector][k]
                                            : 60.0f + 195.0f * rgb[sector][k]);
            px[3] = 255;
        }
}

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0); // 2D only: no depth or stencil buffer
    Window window = create_window(800, 600, "languages");
    enable_debugging();
    setup_textures();
    setup_text();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    Font* font = load_font(sans, 24);
    font_add_fallback(font, cjk);

    // Where each greeting's glyphs come from: the font, the fallback or the box.
    const float line = font->metrics.line_height + 12.0f;
    for (int g = 0; g < 8; g++) {
        int from[3] = {0, 0, 0}; // own, fallback, box
        for (const char* s = greetings[g].text; *s != '\0';) {
            const int source = font_glyph(font, next_code_point(&s)).source;
            from[source == FONT_GLYPH_BOX ? 2 : source == FONT_GLYPH_OWN ? 0 : 1]++;
        }
        printf("%s: top %.0f, bottom %.0f, %d own, %d fallback, %d box\n", greetings[g].language,
               40.0f + g * line, 40.0f + g * line + font->metrics.line_height, from[0], from[1],
               from[2]);
    }

    // 64 tiles of 16x16 texels in one atlas page, padded against bleeding.
    Atlas* atlas = create_atlas(256, 1);
    AtlasImage tiles[64];
    for (int t = 0; t < 64; t++) {
        unsigned char px[16 * 16 * 4];
        make_tile(t, px, 16);
        char label[16];
        snprintf(label, sizeof label, "tile %d", t);
        tiles[t] = atlas_add_pixels(atlas, px, 16, 16, label);
    }

    const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    bool running = true;
    while (running) {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(ubo, camera->m);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int g = 0; g < 8; g++)
            draw_text(font, greetings[g].text, vec2{30.0f, 40.0f + g * line}, white);
        // The sheet: an 8x8 grid of 32x32 quads, each tile drawn at twice its size.
        for (int t = 0; t < 64; t++)
            draw_atlas_image(tiles[t], vec2{498.0f + (t % 8) * 36.0f, 176.0f + (t / 8) * 36.0f},
                             vec2{32.0f, 32.0f}, white);
        flush();
        running = example_frame_done(&run, window);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    printf("last frame: %u sprite submissions, %u atlas pages, %d font pages\n",
           texture_quad_batch->last_frame.draw_calls, (unsigned)atlas_page_count(atlas),
           font_glyph_stats(font).pages);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
