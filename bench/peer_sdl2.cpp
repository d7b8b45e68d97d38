// The frame benchmark's textured workloads drawn with SDL2's 2D renderer,
// for the side-by-side figures of scripts/bench --peers:
//
//   bench_peer_sdl2 WORKLOAD [N] [--no-buffers] [--frames WARMUP,MEASURED]
//
// WORKLOAD: sprites, mixed, tiny (N, default 10,000) or demo. What
// bench_frames draws, as a user of SDL2 would draw it: the same window size,
// sprite sizes, positions and images (bench_scene.h), one SDL_RenderCopyF
// per sprite with alpha blending and linear filtering, then SDL_RenderFlush,
// glFinish and SDL_RenderPresent. The window is SDL's default one (its GL
// attributes as SDL sets them); --no-buffers asks for no depth or stencil
// buffer. Prints the window's "@window" line and bench_frames' "@row" line;
// the renderer's name goes to standard error.
#include <SDL.h>
#include <SDL_opengl.h>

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
    fprintf(stderr, "bench_peer_sdl2: %s: %s\n", what, SDL_GetError());
    exit(1);
}

SDL_Texture* texture_from(SDL_Renderer* renderer, const unsigned char* rgba, int w, int h)
{
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t == nullptr)
        fail("SDL_CreateTexture");
    if (SDL_UpdateTexture(t, nullptr, rgba, w * 4) != 0)
        fail("SDL_UpdateTexture");
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    const bench_scene::PeerArgs args =
        bench_scene::peer_args(argc, argv, "bench_peer_sdl2", true, false);
    const std::string& workload = args.workload;
    const bool demo = args.demo;
    const int n = args.n;

    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        fail("SDL_Init");
    if (args.no_buffers && (SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0) != 0 ||
                            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0) != 0))
        fail("SDL_GL_SetAttribute");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1"); // linear, as the library's textures
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          bench_scene::window_width, bench_scene::window_height, 0);
    if (window == nullptr)
        fail("SDL_CreateWindow");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr)
        fail("SDL_CreateRenderer");
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    fprintf(stderr, "bench_peer_sdl2: renderer %s\n", info.name);
    if (strncmp(info.name, "opengl", 6) != 0) {
        fprintf(stderr, "bench_peer_sdl2: not a GL renderer, the figures would not compare\n");
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    GLint depth_bits = 0, stencil_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    bench_scene::print_window(depth_bits, stencil_bits);

    std::vector<SDL_Texture*> textures;
    if (demo) {
        int w = 0, h = 0, channels = 0;
        unsigned char* px = stbi_load("assets/cat.png", &w, &h, &channels, 4);
        if (px == nullptr) {
            fprintf(stderr, "bench_peer_sdl2: cannot decode assets/cat.png\n");
            return 1;
        }
        textures.push_back(texture_from(renderer, px, w, h));
        stbi_image_free(px);
    } else {
        for (int i = 0; i < bench_scene::peer_textures(args); i++) {
            std::vector<unsigned char> px = bench_scene::sprite_pixels(i);
            textures.push_back(texture_from(renderer, px.data(), bench_scene::sprite_image_side,
                                            bench_scene::sprite_image_side));
        }
    }

    bench_scene::Generator gen;
    bool quit = false;
    auto frame = [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            quit = quit || event.type == SDL_QUIT;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < n; i++) {
            const bench_scene::PeerQuad q =
                bench_scene::next_peer_quad(args, gen, (uint32_t)textures.size());
            const SDL_FRect dst = {q.x - q.side / 2.0f, q.y - q.side / 2.0f, q.side, q.side};
            SDL_RenderCopyF(renderer, textures[q.texture], nullptr, &dst);
        }
        SDL_RenderFlush(renderer);
        glFinish();
        SDL_RenderPresent(renderer);
    };
    const bench_scene::Figures f = bench_scene::time_frames(frame, args.warmup, args.measured);
    if (quit)
        return 1;
    bench_scene::print_row(("sdl2-" + workload).c_str(), n, f);
    SDL_Quit();
    return 0;
}
