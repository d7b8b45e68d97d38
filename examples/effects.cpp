// Effects, the game's own shading of textured quads, and textured geometry.
//
// A scene is drawn into a 400x300 render target: slimes that flash when hit
// (per-sprite data, no submission between them) and burn away through a
// noise texture (an extra texture and a threshold per sprite), a glowing
// trail behind a comet drawn with draw_geometry, and a hairline debug box.
// The target is then shown in the window through a scan-line effect whose
// time is a uniform, with a nine-slice dialogue panel over it.
#include <GLFW/glfw3.h>
#include <stb/stb_image_write.h> // compiled in stb_image_write.cpp

#include <cmath>
#include <vector>

#include <batch2d/batch2d.h>
#include "example_frames.h"

static const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

static void append_bytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), (unsigned char*)data, (unsigned char*)data + size);
}

// An image painted texel by texel, encoded as PNG and loaded from memory.
template <typename Paint>
static Texture painted(int width, int height, const char* label, Paint paint)
{
    std::vector<unsigned char> px((size_t)width * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            paint(x, y, &px[((size_t)y * width + x) * 4]);
    std::vector<unsigned char> png;
    stbi_write_png_to_func(append_bytes, &png, width, height, 4, px.data(), width * 4);
    return load_texture_from_memory(png.data(), png.size(), label);
}

static void rgba(unsigned char* p, int r, int g, int b, int a)
{
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = (unsigned char)a;
}

// The scan-line effect's uniform block, laid out as std140 lays it out.
struct Screen {
    float time;
    float lines;
    float unused[2];
};

int main(int argc, char** argv)
{
    ExampleRun run = example_args(argc, argv);
    set_window_buffers(0, 0);
    Window window = create_window(800, 600, "effects");
    enable_debugging();
    setup_quads();
    setup_textures();
    setup_text();
    set_draw_order(DRAW_ORDER_CALLS);
    Font* font = load_font(sans, 22);
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* ubo = create_uniform_buffer(sizeof(CameraMatrices));
    RenderTarget* scene = create_render_target(400, 300);

    // A green slime with two eyes, transparent around.
    Texture slime = painted(16, 16, "slime", [](int x, int y, unsigned char* p) {
        const float dx = (float)x - 7.5f, dy = (float)y - 9.0f;
        const bool body = dx * dx / 56.0f + dy * dy / 42.0f < 1.0f && y >= 3;
        const bool eye = y == 8 && (x == 5 || x == 10);
        if (eye)
            rgba(p, 20, 30, 20, 255);
        else if (body)
            rgba(p, 70, 200 - 4 * y, 90, 255);
        else
            rgba(p, 0, 0, 0, 0);
    });
    set_texture_filter(slime, TEXTURE_FILTER_NEAREST);
    // Value noise: a hash per texel, smooth enough at 16x16 with linear filtering.
    Texture noise = painted(16, 16, "noise", [](int x, int y, unsigned char* p) {
        unsigned h = (unsigned)x * 374761393u + (unsigned)y * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        const int v = (int)((h >> 16) & 255);
        rgba(p, v, v, v, 255);
    });
    // A soft horizontal glow, brightest along its middle row.
    Texture glow = painted(32, 8, "glow", [](int x, int y, unsigned char* p) {
        const float d = std::fabs((float)y - 3.5f) / 4.0f;
        rgba(p, 255, 200 + x, 120, (int)std::lround(255.0f * (1.0f - d * d)));
    });
    // A dialogue panel: a light frame 6 texels wide round a dark middle.
    Texture panel = painted(24, 24, "panel", [](int x, int y, unsigned char* p) {
        const int edge = std::min(std::min(x, y), std::min(23 - x, 23 - y));
        if (edge == 0)
            rgba(p, 20, 20, 30, 255);
        else if (edge < 6)
            rgba(p, 200, 180, 120, 255);
        else
            rgba(p, 30, 34, 60, 235);
    });
    set_texture_filter(panel, TEXTURE_FILTER_NEAREST);

    Effect* sprite = create_effect("examples/effects/sprite.frag", 0, 1);
    set_effect_texture(sprite, 0, noise);
    Effect* screen = create_effect("examples/effects/scanlines.frag", sizeof(Screen), 0);

    const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    GeometryVertex trail[48];
    int strip[46 * 3];
    for (int t = 0; t < 46; t++)
        for (int k = 0; k < 3; k++)
            strip[t * 3 + k] = t + k;
    long frame = 0;
    bool running = true;
    while (running) {
        process_input(window);
        // Whatever the display's rate, the example's clock moves 1/60 s a frame.
        const float time = (float)frame / 60.0f;
        // Edits to the effects show while the example runs.
        reload_effect(sprite);
        reload_effect(screen);

        begin_render_target(scene);
        use_camera(camera, window, ubo);
        glClearColor(0.08f, 0.1f, 0.16f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_quad(vec2{200.0f, 262.0f}, vec2{400.0f, 76.0f}, vec4{0.16f, 0.22f, 0.2f, 1.0f});

        // Six slimes in one submission: the second is hit (it flashes),
        // the ones on the right burn away further and further.
        use_effect(sprite);
        for (int i = 0; i < 6; i++) {
            const float flash = i == 1 ? 0.8f : 0.0f;
            const float burn = i >= 3 ? 0.2f + 0.25f * (float)(i - 3) : 0.0f;
            set_effect_data(vec4{flash, burn, 0.0f, 0.0f});
            const float hop = std::fabs(std::sin(time * 3.0f + (float)i)) * 6.0f;
            draw_texture(slime, vec2{40.0f + 64.0f * (float)i, 200.0f - hop}, vec2{48.0f, 48.0f},
                         white);
        }
        set_effect_data(vec4{0.0f, 0.0f, 0.0f, 0.0f});
        use_effect(NULL);

        // The comet's trail: a strip along its past path, fading and
        // narrowing towards the tail.
        for (int i = 0; i < 24; i++) {
            const float s = (float)i / 23.0f;
            const float x = 40.0f + 300.0f * s;
            const float y = 80.0f + 30.0f * std::sin(s * 5.0f + time);
            const float half = 2.0f + 10.0f * s;
            const vec4 fade = {1.0f, 1.0f, 1.0f, s};
            trail[i * 2] = GeometryVertex{{x, y - half}, {32.0f * s, 0.0f}, fade};
            trail[i * 2 + 1] = GeometryVertex{{x, y + half}, {32.0f * s, 8.0f}, fade};
        }
        draw_geometry(glow, trail, 48, strip, 46 * 3);
        draw_circle(vec2{346.0f, 80.0f + 30.0f * std::sin(5.0f + time)}, 9.0f,
                    vec4{1.0f, 0.95f, 0.8f, 1.0f});
        // A debug box round the hit slime, one pixel wide at any zoom.
        draw_rect_outline(vec2{104.0f, 196.0f}, vec2{56.0f, 60.0f}, 0.0f,
                          vec4{1.0f, 0.2f, 0.3f, 1.0f});
        end_render_target();

        use_camera(camera, window, ubo);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        use_effect(screen);
        const Screen values = {time, 75.0f, {0.0f, 0.0f}};
        set_effect_uniforms(screen, &values);
        draw_texture(scene->texture, vec2{400.0f, 300.0f}, vec2{800.0f, 600.0f}, white);
        use_effect(NULL);

        draw_nine_slice(panel, vec4{0.0f, 0.0f, 24.0f, 24.0f}, vec4{8.0f, 8.0f, 8.0f, 8.0f},
                        vec2{400.0f, 535.0f}, vec2{720.0f, 110.0f}, white);
        draw_text(font, "Slime king: You hit my little one!\nNow watch them burn.",
                  vec2{70.0f, 495.0f}, vec4{0.95f, 0.92f, 0.85f, 1.0f});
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
