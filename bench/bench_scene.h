// bench_scene.h - what the frame benchmarks of the library (frames.cpp) and
// of its peers (peer_sdl2.cpp, peer_sfml.cpp, peer_allegro.cpp) draw alike:
// the window, the sprites' positions and image, and how frames are timed, so
// that their figures compare one for one.
#ifndef BATCH2D_BENCH_SCENE_H
#define BATCH2D_BENCH_SCENE_H

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace bench_scene
{

const int window_width = 800;
const int window_height = 600;
const int sprite_side = 32;       // sprites and mixed: 32 x 32 pixels
const int sprite_image_side = 64; // their images: 64 x 64 texels
const int mixed_textures = 16;
const int demo_n = 32;
const float demo_side = 500.0f;

// Positions and texture choices: s = s * 1664525 + 1013904223 (mod 2^32),
// continuing from frame to frame.
struct Generator {
    uint32_t s = 0x2545F491u;
    uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

// The next sprite of `sprites` (textures == 1) or `mixed`: its centre,
// wholly inside the window, and for mixed the index of its texture.
struct Sprite {
    float x, y;
    uint32_t texture;
};

inline Sprite next_sprite(Generator& gen, uint32_t textures)
{
    Sprite s;
    s.x = (float)(gen.next() % 768) + 16.0f;
    s.y = (float)(gen.next() % 568) + 16.0f;
    s.texture = textures > 1 ? gen.next() % textures : 0;
    return s;
}

// The next quad of `tiny`: 2 x 2 pixels, centred on whole pixels plus one.
inline void next_tiny_centre(Generator& gen, float* x, float* y)
{
    *x = (float)(gen.next() % 768) + 1.0f;
    *y = (float)(gen.next() % 568) + 1.0f;
}
const float tiny_side = 2.0f;

// The demo's placement: centres from unseeded rand, 0 to 599 on both axes.
inline void next_demo_centre(float* x, float* y)
{
    *x = (float)(rand() % 600);
    *y = (float)(rand() % 600);
}

// A 64x64 RGBA8 sprite: a shaded disc on a transparent background, in the
// given hue, so blending and filtering do real work.
inline std::vector<unsigned char> sprite_pixels(int hue)
{
    std::vector<unsigned char> px(64 * 64 * 4);
    float r0 = 0.5f + 0.5f * std::cos(hue * 0.3927f);
    float g0 = 0.5f + 0.5f * std::cos(hue * 0.3927f + 2.094f);
    float b0 = 0.5f + 0.5f * std::cos(hue * 0.3927f + 4.189f);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            float dx = (float)x - 31.5f;
            float dy = (float)y - 31.5f;
            float d = std::sqrt(dx * dx + dy * dy) / 31.5f;
            float shade = 1.0f - 0.6f * d;
            float alpha = std::clamp((1.0f - d) * 8.0f, 0.0f, 1.0f);
            unsigned char* p = &px[(size_t)(y * 64 + x) * 4];
            p[0] = (unsigned char)std::lround(255.0f * std::clamp(r0 * shade, 0.0f, 1.0f));
            p[1] = (unsigned char)std::lround(255.0f * std::clamp(g0 * shade, 0.0f, 1.0f));
            p[2] = (unsigned char)std::lround(255.0f * std::clamp(b0 * shade, 0.0f, 1.0f));
            p[3] = (unsigned char)std::lround(255.0f * alpha);
        }
    }
    return px;
}

inline double now_s()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// CPU time of the calling thread, user and system.
inline double thread_cpu_s()
{
    rusage ru;
    getrusage(RUSAGE_THREAD, &ru);
    return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec * 1e-6 +
           (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec * 1e-6;
}

// Linear interpolation between the closest ranks (q from 0 to 1).
inline double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    double pos = q * (double)(v.size() - 1);
    size_t lo = (size_t)pos;
    size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - (double)lo);
}

// Measured frames after the warm-up: 200, unless the warm-up's median says
// they would take over 15 s (then fewer, but at least 30).
inline int measured_frames(const std::vector<double>& warm)
{
    double estimate = warm.empty() ? 0.0 : quantile(warm, 0.5);
    if (estimate * 200.0 > 15.0)
        return std::max(30, (int)(15.0 / estimate));
    return 200;
}

struct Figures {
    int frames = 0;
    double median_ms = 0, p10_ms = 0, p90_ms = 0, main_cpu_ms = 0;
};

// Times frame() over `warmup` frames (30 by default), then the measured ones
// (`measured`, or measured_frames' count when negative); main-thread CPU per
// frame over the measured ones.
template <typename Frame>
Figures time_frames(Frame frame, int warmup = 30, int measured = -1)
{
    std::vector<double> warm;
    for (int i = 0; i < warmup; i++) {
        double t0 = now_s();
        frame();
        warm.push_back(now_s() - t0);
    }
    Figures f;
    f.frames = measured >= 0 ? measured : measured_frames(warm);
    std::vector<double> times;
    times.reserve((size_t)f.frames);
    double cpu0 = thread_cpu_s();
    for (int i = 0; i < f.frames; i++) {
        double t0 = now_s();
        frame();
        times.push_back(now_s() - t0);
    }
    f.main_cpu_ms = (thread_cpu_s() - cpu0) * 1e3 / f.frames;
    f.median_ms = quantile(times, 0.5) * 1e3;
    f.p10_ms = quantile(times, 0.1) * 1e3;
    f.p90_ms = quantile(times, 0.9) * 1e3;
    return f;
}

// The result line bench_frames' children print, read by scripts/bench.
inline void print_row(const char* label, int n, const Figures& f)
{
    printf("@row %s %d %d %.17g %.17g %.17g %.17g %.17g 0\n", label, n, f.frames, f.median_ms,
           f.p10_ms, f.p90_ms, n / (f.median_ms * 1e-3), f.main_cpu_ms);
    fflush(stdout);
}

// The depth and stencil bits of the window a program drew into, read by
// scripts/bench beside its "@row" line.
inline void print_window(int depth_bits, int stencil_bits)
{
    printf("@window depth %d stencil %d\n", depth_bits, stencil_bits);
    fflush(stdout);
}

// A peer program's command line:
//   WORKLOAD [N] [--no-buffers] [--quads] [--frames WARMUP,MEASURED]
// WORKLOAD is sprites, mixed, tiny or demo (N: quads a frame, the demo's own
// count by default for demo, else 10,000). --no-buffers asks the peer's
// window for no depth or stencil buffer, --quads another batching idiom,
// where the peer takes these; --frames sets the frame counts (30 warm-up
// frames and measured_frames' count by default). Anything else prints a
// usage line and exits with status 2.
struct PeerArgs {
    std::string workload;
    bool demo = false;
    int n = 0;
    bool no_buffers = false;
    bool quads = false;
    int warmup = 30;
    int measured = -1;
};

inline PeerArgs peer_args(int argc, char** argv, const char* program, bool takes_no_buffers,
                          bool takes_quads)
{
    PeerArgs a;
    std::vector<std::string> positional;
    bool ok = true;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--no-buffers" && takes_no_buffers)
            a.no_buffers = true;
        else if (arg == "--quads" && takes_quads)
            a.quads = true;
        else if (arg == "--frames" && i + 1 < argc)
            ok = ok && sscanf(argv[++i], "%d,%d", &a.warmup, &a.measured) == 2 && a.warmup >= 0 &&
                 a.measured > 0;
        else if (!arg.empty() && arg[0] == '-')
            ok = false;
        else
            positional.push_back(arg);
    }
    if (!ok || positional.empty() || positional.size() > 2) {
        fprintf(stderr, "usage: %s sprites|mixed|tiny|demo [N]%s%s [--frames WARMUP,MEASURED]\n",
                program, takes_no_buffers ? " [--no-buffers]" : "",
                takes_quads ? " [--quads]" : "");
        exit(2);
    }
    a.workload = positional[0];
    a.demo = a.workload == "demo";
    if (!a.demo && a.workload != "sprites" && a.workload != "mixed" && a.workload != "tiny") {
        fprintf(stderr, "%s: no workload %s\n", program, a.workload.c_str());
        exit(2);
    }
    a.n = positional.size() == 2 ? atoi(positional[1].c_str()) : a.demo ? demo_n : 10000;
    return a;
}

// One quad of a peer's frame: its centre, side and texture index.
struct PeerQuad {
    float x, y, side;
    uint32_t texture;
};

// The workload's next quad, as bench_frames draws it.
inline PeerQuad next_peer_quad(const PeerArgs& args, Generator& gen, uint32_t textures)
{
    PeerQuad q{0.0f, 0.0f, (float)sprite_side, 0};
    if (args.demo) {
        next_demo_centre(&q.x, &q.y);
        q.side = demo_side;
    } else if (args.workload == "tiny") {
        next_tiny_centre(gen, &q.x, &q.y);
        q.side = tiny_side;
    } else {
        const Sprite s = next_sprite(gen, textures);
        q.x = s.x;
        q.y = s.y;
        q.texture = s.texture;
    }
    return q;
}

// How many textures the workload draws with (the demo's is its cat).
inline int peer_textures(const PeerArgs& args)
{
    return args.workload == "mixed" ? mixed_textures : 1;
}

} // namespace bench_scene

#endif
