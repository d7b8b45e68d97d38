// The frame benchmark's textured workloads drawn with Allegro 5's held
// bitmap drawing, for the side-by-side figures of scripts/bench --peers:
//
//   bench_peer_allegro WORKLOAD [N] [--no-buffers] [--frames WARMUP,MEASURED]
//
// WORKLOAD: sprites, mixed, tiny (N, default 10,000) or demo. What
// bench_frames draws, as a user of Allegro would draw it: the same window
// size, sprite sizes, positions and images (bench_scene.h), one
// al_draw_scaled_bitmap per sprite between al_hold_bitmap_drawing(true) and
// (false), which batches the draws of one bitmap (mixed keeps the order of
// its sprites, so each change of bitmap sends what came before), with
// straight alpha blending and linear filtering; then glFinish and
// al_flip_display. The window is Allegro's default OpenGL display;
// --no-buffers requires one without depth or stencil buffer. Prints the
// window's "@window" line and bench_frames' "@row" line.
#include <allegro5/allegro.h>
#include <allegro5/allegro_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_scene.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace
{

[[noreturn]] void fail(const char* what)
{
    fprintf(stderr, "bench_peer_allegro: %s failed\n", what);
    exit(1);
}

// A video bitmap of w x h RGBA8 pixels (rows top first, straight alpha).
ALLEGRO_BITMAP* bitmap_from(const unsigned char* rgba, int w, int h)
{
    ALLEGRO_BITMAP* b = al_create_bitmap(w, h);
    if (b == nullptr)
        fail("al_create_bitmap");
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    if (region == nullptr)
        fail("al_lock_bitmap");
    for (int y = 0; y < h; y++)
        memcpy((unsigned char*)region->data + (ptrdiff_t)y * region->pitch,
               rgba + (size_t)y * (size_t)w * 4, (size_t)w * 4);
    al_unlock_bitmap(b);
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    const bench_scene::PeerArgs args =
        bench_scene::peer_args(argc, argv, "bench_peer_allegro", true, false);
    const int n = args.n;

    if (!al_init())
        fail("al_init");
    al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_WINDOWED);
    al_set_new_display_option(ALLEGRO_VSYNC, 2, ALLEGRO_SUGGEST); // 2: off
    if (args.no_buffers) {
        al_set_new_display_option(ALLEGRO_DEPTH_SIZE, 0, ALLEGRO_REQUIRE);
        al_set_new_display_option(ALLEGRO_STENCIL_SIZE, 0, ALLEGRO_REQUIRE);
    }
    ALLEGRO_DISPLAY* display =
        al_create_display(bench_scene::window_width, bench_scene::window_height);
    if (display == nullptr)
        fail("al_create_display");
    GLint depth_bits = 0, stencil_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    bench_scene::print_window(depth_bits, stencil_bits);
    ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
    if (queue == nullptr)
        fail("al_create_event_queue");
    al_register_event_source(queue, al_get_display_event_source(display));

    // Straight alpha, as the library's images and blending are.
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP | ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR |
                            ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    std::vector<ALLEGRO_BITMAP*> bitmaps;
    if (args.demo) {
        int w = 0, h = 0, channels = 0;
        unsigned char* px = stbi_load("assets/cat.png", &w, &h, &channels, 4);
        if (px == nullptr) {
            fprintf(stderr, "bench_peer_allegro: cannot decode assets/cat.png\n");
            return 1;
        }
        bitmaps.push_back(bitmap_from(px, w, h));
        stbi_image_free(px);
    } else {
        for (int i = 0; i < bench_scene::peer_textures(args); i++) {
            std::vector<unsigned char> px = bench_scene::sprite_pixels(i);
            bitmaps.push_back(bitmap_from(px.data(), bench_scene::sprite_image_side,
                                          bench_scene::sprite_image_side));
        }
    }

    bench_scene::Generator gen;
    bool quit = false;
    auto frame = [&] {
        ALLEGRO_EVENT event;
        while (al_get_next_event(queue, &event))
            quit = quit || event.type == ALLEGRO_EVENT_DISPLAY_CLOSE;
        al_clear_to_color(al_map_rgb(0, 0, 0));
        al_hold_bitmap_drawing(true);
        for (int i = 0; i < n; i++) {
            const bench_scene::PeerQuad q =
                bench_scene::next_peer_quad(args, gen, (uint32_t)bitmaps.size());
            ALLEGRO_BITMAP* b = bitmaps[q.texture];
            al_draw_scaled_bitmap(b, 0.0f, 0.0f, (float)al_get_bitmap_width(b),
                                  (float)al_get_bitmap_height(b), q.x - q.side / 2.0f,
                                  q.y - q.side / 2.0f, q.side, q.side, 0);
        }
        al_hold_bitmap_drawing(false);
        glFinish();
        al_flip_display();
    };
    const bench_scene::Figures f = bench_scene::time_frames(frame, args.warmup, args.measured);
    if (quit)
        return 1;
    bench_scene::print_row(("allegro-" + args.workload).c_str(), n, f);
    return 0;
}
