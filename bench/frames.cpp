// Frame-time benchmark: fixed workloads drawn through the library in an
// 800x600 window, one workload per child process (library state is global,
// so every run starts from a fresh process with only the batches it needs).
//
//   bench_frames [--csv] [--csv-file PATH] [--mallopt] [--plain-frag]
//                [--switch-frag] [--frag-file PATH] [--depth-stencil]
//                [--verbose] [--frames WARMUP,MEASURED] [WORKLOAD [N]]
//   bench_frames --child --checksum [options] WORKLOAD N
//
// The window is the quick start's, without depth or stencil buffer;
// --depth-stencil draws into one with GLFW's default 24-bit depth and 8-bit
// stencil buffer instead (rows labelled +depthstencil).
//
// Without a workload it runs every workload at every N, plus the comparison
// rows, and prints one table: sprites+plainfrag, demo+plainfrag (a fragment
// shader that samples one plain sampler2D instead of selecting the slot's
// texture), sprites+switch, demo+switch (the shipped fragment shader with
// its switch fallback forced), sprites+mallopt, tiny+mallopt (glibc told
// to keep freed memory instead of returning it to the kernel) and
// sprites, mixed, quads, tiny and demo +depthstencil. --verbose adds minor
// page faults per frame. --checksum (with --child: one case in this
// process) also prints an FNV-1a sum of one more frame's pixels, read back
// before its swap, to compare the frames two builds draw.
//
// One frame: poll events, update camera and uniform buffer, clear, N draws,
// flush, glFinish, swap. 30 warm-up frames, then 200 measured ones (fewer,
// but at least 30, when 200 would take over 15 seconds).
//
// mixed-primitives: N is a run length, and every frame draws 3000 items,
// sprites, coloured quads and one-glyph texts in turn, N of each, in call
// order (one submission per run); its rate counts items.
#include <glad/gl.h>

#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include "bench_scene.h"
#include <batch2d/camera.h>
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/shaders.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

// The PNG writer, compiled in examples/stb_image_write.cpp.
#include <stb/stb_image_write.h>

namespace
{

using bench_scene::Generator;
using bench_scene::now_s;
using bench_scene::quantile;
using bench_scene::sprite_pixels;

enum class Kind { Sprites, Tiny, Mixed, Quads, Demo, Unbatched, Text, MixedPrimitives };

struct WorkloadInfo {
    const char* name;
    Kind kind;
};

const WorkloadInfo workload_table[] = {
    {"sprites", Kind::Sprites}, {"tiny", Kind::Tiny},
    {"mixed", Kind::Mixed},     {"quads", Kind::Quads},
    {"demo", Kind::Demo},       {"unbatched", Kind::Unbatched},
    {"text", Kind::Text},       {"mixed-primitives", Kind::MixedPrimitives},
};

const int default_ns[] = {1000, 10000, 100000};
const int demo_n = 32;
const int mixed_textures = 16;
const int mixed_primitive_runs[] = {1, 10, 100};
const int mixed_primitive_items = 3000;

// One run: a workload at one N, with its variant flags.
struct Case {
    std::string workload;
    int n = 0;
    bool mallopt = false;
    bool plain_frag = false;
    bool switch_frag = false;
    std::string frag_file;      // another fragment shader for textured quads
    bool depth_stencil = false; // GLFW's default window, not the quick start's

    std::string label() const
    {
        std::string s = workload;
        if (depth_stencil)
            s += "+depthstencil";
        if (plain_frag)
            s += "+plainfrag";
        if (switch_frag)
            s += "+switch";
        if (!frag_file.empty()) {
            // Appended in two steps: GCC 12 warns (-Wrestrict) about the
            // temporary of "+" + substr falsely.
            s += '+';
            s += frag_file.substr(frag_file.find_last_of('/') + 1);
        }
        if (mallopt)
            s += "+mallopt";
        return s;
    }
};

struct Result {
    std::string label;
    int n = 0;
    int frames = 0;
    double median_ms = 0, p10_ms = 0, p90_ms = 0;
    double sprites_per_s = 0;
    double main_cpu_ms = 0;
    double minflt_per_frame = 0;
};

struct Options {
    bool csv = false;
    bool verbose = false;
    bool child = false;
    bool mallopt = false;
    bool plain_frag = false;
    bool switch_frag = false;
    bool depth_stencil = false;
    bool checksum = false;
    std::string frag_file;
    std::string csv_file;
    int warmup = 30;
    int measured = -1; // -1: 200, or fewer when that would take over 15 s
    std::string workload;
    int n = 0;
    bool n_given = false;
};

const WorkloadInfo* find_workload(const std::string& name)
{
    for (const WorkloadInfo& w : workload_table)
        if (name == w.name)
            return &w;
    return nullptr;
}

// --- the scene --------------------------------------------------------------

struct Scene {
    Kind kind = Kind::Sprites;
    int n = 0;
    Generator gen;
    Texture textures[mixed_textures] = {};
    Font* font = nullptr;
};

// Text: strings of ten glyphs each (some of them kerned pairs and Latin-1),
// one position from the generator per string.
const char* const text_words[] = {"Highscore!", "AVATAR-Way", "Level:0042",
                                  "Cr\xC3\xA8me-br\xC3\xBBl"};
const int text_word_glyphs = 10;

const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
const vec4 quad_colour = {0.9f, 0.5f, 0.1f, 1.0f};

} // namespace

// The N draws and the flush of one frame.
extern "C" __attribute__((noinline)) void bench_frame_draws(Scene* scene)
{
    Generator& gen = scene->gen;
    const int n = scene->n;
    switch (scene->kind) {
    case Kind::Sprites:
        for (int i = 0; i < n; i++) {
            bench_scene::Sprite s = bench_scene::next_sprite(gen, 1);
            draw_texture(scene->textures[0], vec2{s.x, s.y}, vec2{32.0f, 32.0f}, white);
        }
        break;
    case Kind::Tiny:
        for (int i = 0; i < n; i++) {
            float x, y;
            bench_scene::next_tiny_centre(gen, &x, &y);
            draw_texture(scene->textures[0], vec2{x, y}, vec2{2.0f, 2.0f}, white);
        }
        break;
    case Kind::Mixed:
        for (int i = 0; i < n; i++) {
            bench_scene::Sprite s = bench_scene::next_sprite(gen, mixed_textures);
            draw_texture(scene->textures[s.texture], vec2{s.x, s.y}, vec2{32.0f, 32.0f}, white);
        }
        break;
    case Kind::Quads:
        for (int i = 0; i < n; i++) {
            float x = (float)(gen.next() % 768);
            float y = (float)(gen.next() % 568);
            draw_quad(vec2{x + 16.0f, y + 16.0f}, vec2{32.0f, 32.0f}, quad_colour);
        }
        break;
    case Kind::Demo:
        // As the demo draws: unseeded rand, centres in 0..599.
        for (int i = 0; i < n; i++) {
            float x, y;
            bench_scene::next_demo_centre(&x, &y);
            draw_texture(scene->textures[0], vec2{x, y}, vec2{500.0f, 500.0f}, white);
        }
        break;
    case Kind::Unbatched:
        for (int i = 0; i < n; i++) {
            float x = (float)(gen.next() % 768);
            float y = (float)(gen.next() % 568);
            draw_texture(scene->textures[0], vec2{x + 1.0f, y + 1.0f}, vec2{2.0f, 2.0f}, white);
            flush_batch(texture_quad_batch);
        }
        break;
    case Kind::Text:
        for (int i = 0; i + text_word_glyphs <= n; i += text_word_glyphs) {
            float x = (float)(gen.next() % 700);
            float y = (float)(gen.next() % 580);
            draw_text(scene->font, text_words[gen.next() % 4], vec2{x, y}, white);
        }
        // N not a multiple of ten: the rest as one shorter string.
        if (n % text_word_glyphs != 0)
            draw_text(
                scene->font, &"0123456789" [text_word_glyphs - n % text_word_glyphs],
                vec2 { 0.0f, 0.0f }, white);
        break;
    case Kind::MixedPrimitives:
        // Every run of another primitive is one submission in call order.
        for (int i = 0; i < mixed_primitive_items; i++) {
            float x = (float)(gen.next() % 768);
            float y = (float)(gen.next() % 568);
            switch (i / n % 3) {
            case 0:
                draw_texture(scene->textures[0], vec2{x + 16.0f, y + 16.0f}, vec2{32.0f, 32.0f},
                             white);
                break;
            case 1: draw_quad(vec2{x + 16.0f, y + 16.0f}, vec2{32.0f, 32.0f}, quad_colour); break;
            default: draw_text(scene->font, "A", vec2{x, y}, white); break;
            }
        }
        break;
    }
    flush();
}

// The same, for measured frames only. Not inlined and with C linkage, so that
// callgrind can collect exactly the measured frames' drawing, without the
// shader compilation that the driver does at the first draws
// (--toggle-collect=bench_measured_frame_draws).
extern "C" __attribute__((noinline)) void bench_measured_frame_draws(Scene* scene)
{
    bench_frame_draws(scene);
    asm volatile(""); // keeps this a call, not a tail jump
}

namespace
{

// Writes the sprites as PNG files into a temporary directory and loads them
// through load_texture, so the library's own loading path is the one used.
void load_sprites(Texture* out, int count)
{
    char dir[] = "/tmp/bench_frames.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    for (int i = 0; i < count; i++) {
        std::string path = std::string(dir) + "/sprite" + std::to_string(i) + ".png";
        std::vector<unsigned char> px = sprite_pixels(i);
        if (!stbi_write_png(path.c_str(), 64, 64, 4, px.data(), 64 * 4)) {
            fprintf(stderr, "bench_frames: cannot write %s\n", path.c_str());
            exit(1);
        }
        out[i] = load_texture(path.c_str());
        unlink(path.c_str());
    }
    rmdir(dir);
}

// The fragment shader of the comparison: one plain sampler on unit 0 instead
// of the per-slot selection. Level 0 is sampled explicitly as in the real
// shader, so the selection is the only difference.
const char* plain_fragment_source = R"(#version 460 core
layout(binding = 0) uniform sampler2D tex;
in vec4 v_tint;
in vec2 v_texcoord;
in float v_slot;
out vec4 frag_color;
void main()
{
    frag_color = textureLod(tex, v_texcoord, 0.0) * v_tint;
}
)";

// The shipped fragment shader with its switch over constant indices forced
// in place of the ballot path, by the macro the file tests after #version.
std::string switch_fragment_source()
{
    std::ifstream in("assets/texture.frag");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    size_t eol = s.find('\n');
    if (!in || eol == std::string::npos || s.rfind("#version", 0) != 0) {
        fprintf(stderr, "bench_frames: assets/texture.frag does not start with #version\n");
        exit(1);
    }
    return s.insert(eol + 1, "#define BATCH2D_TEXTURE_SWITCH\n");
}

struct ThreadUsage {
    double cpu_s;
    long minflt;
};

ThreadUsage thread_usage()
{
    rusage ru;
    getrusage(RUSAGE_THREAD, &ru);
    double cpu = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec * 1e-6 +
                 (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec * 1e-6;
    return {cpu, ru.ru_minflt};
}

// Runs one case in this process and prints its result as an "@row" line.
int run_case(const Case& c, const Options& opt)
{
    if (c.mallopt) {
        // Keep freed memory in the process instead of handing it back to the
        // kernel at every submission (and faulting it in again).
        const int mib64 = 64 << 20;
        mallopt(M_TRIM_THRESHOLD, mib64);
        mallopt(M_TOP_PAD, mib64);
        mallopt(M_MMAP_THRESHOLD, 32 << 20); // glibc's largest accepted value
    }
    const WorkloadInfo* info = find_workload(c.workload);

    if (!c.depth_stencil)
        set_window_buffers(0, 0);
    Window window = create_window(800, 600, "bench");
    glfwSwapInterval(0);
    enable_debugging();
    {
        GLint bits[2] = {0, 0};
        const GLenum attachments[2] = {GL_DEPTH, GL_STENCIL};
        const GLenum sizes[2] = {GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                 GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE};
        for (int i = 0; i < 2; i++) {
            GLint type = GL_NONE;
            glGetNamedFramebufferAttachmentParameteriv(
                0, attachments[i], GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            if (type != GL_NONE)
                glGetNamedFramebufferAttachmentParameteriv(0, attachments[i], sizes[i], &bits[i]);
        }
        bench_scene::print_window(bits[0], bits[1]);
    }

    Scene scene;
    scene.kind = info->kind;
    scene.n = c.n;
    if (info->kind == Kind::Quads) {
        setup_quads();
    } else if (info->kind == Kind::MixedPrimitives) {
        if (c.n < 1)
            return 1;
        setup_quads();
        setup_textures();
        setup_text();
        load_sprites(scene.textures, 1);
        scene.font = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
        if (scene.font->fallback)
            return 1;
        set_draw_order(DRAW_ORDER_CALLS);
    } else if (info->kind == Kind::Text) {
        setup_text();
        scene.font = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
        if (scene.font->fallback)
            return 1;
    } else {
        setup_textures();
        if (info->kind == Kind::Demo)
            scene.textures[0] = load_texture("assets/cat.png");
        else
            load_sprites(scene.textures, info->kind == Kind::Mixed ? mixed_textures : 1);
        if (c.plain_frag || c.switch_frag || !c.frag_file.empty()) {
            uint32_t fragment = 0;
            if (c.plain_frag)
                fragment = compile_shader_text("plain sampler2D", plain_fragment_source,
                                               GL_FRAGMENT_SHADER);
            else if (c.switch_frag)
                fragment = compile_shader_text("switch", switch_fragment_source().c_str(),
                                               GL_FRAGMENT_SHADER);
            else
                fragment = compile_shader(c.frag_file.c_str(), GL_FRAGMENT_SHADER);
            uint32_t vertex = compile_shader("assets/texture.vert", GL_VERTEX_SHADER);
            // For submissions of one texture and of more, tinted or not, alike.
            TextureQuadBatchData* data = (TextureQuadBatchData*)texture_quad_batch->data;
            texture_quad_batch->shader = load_shader_program(vertex, fragment, 0);
            for (uint32_t& program : data->programs)
                program = texture_quad_batch->shader;
        }
    }
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));

    auto frame = [&](void (*draws)(Scene*)) {
        glfwPollEvents();
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        draws(&scene);
        glFinish();
        glfwSwapBuffers(window);
    };

    std::vector<double> warm;
    for (int i = 0; i < opt.warmup; i++) {
        double t0 = now_s();
        frame(bench_frame_draws);
        warm.push_back(now_s() - t0);
    }

    int measured = opt.measured;
    if (measured < 0) {
        // 200 frames, unless the warm-up says they would take over 15 s.
        double estimate = warm.empty() ? 0.0 : quantile(warm, 0.5);
        measured = 200;
        if (estimate * 200.0 > 15.0)
            measured = std::max(30, (int)(15.0 / estimate));
    }

    std::vector<double> times;
    times.reserve((size_t)measured);
    ThreadUsage u0 = thread_usage();
    for (int i = 0; i < measured; i++) {
        double t0 = now_s();
        frame(bench_measured_frame_draws);
        times.push_back(now_s() - t0);
    }
    ThreadUsage u1 = thread_usage();

    if (opt.checksum) {
        // One more frame, read back before the swap: two builds that draw
        // the same pixels print the same sum.
        glfwPollEvents();
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        bench_measured_frame_draws(&scene);
        glFinish();
        std::vector<unsigned char> pixels((size_t)800 * 600 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        uint64_t sum = 1469598103934665603ull; // FNV-1a
        for (unsigned char b : pixels)
            sum = (sum ^ b) * 1099511628211ull;
        printf("@checksum %s %d %016llx\n", c.label().c_str(), c.n, (unsigned long long)sum);
        glfwSwapBuffers(window);
    }

    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        fprintf(stderr, "bench_frames: GL error 0x%x in %s\n", error, c.label().c_str());
        return 1;
    }

    Result r;
    r.label = c.label();
    r.n = c.n;
    r.frames = measured;
    if (measured > 0) {
        double median = quantile(times, 0.5);
        r.median_ms = median * 1e3;
        r.p10_ms = quantile(times, 0.1) * 1e3;
        r.p90_ms = quantile(times, 0.9) * 1e3;
        const int items = info->kind == Kind::MixedPrimitives ? mixed_primitive_items : c.n;
        r.sprites_per_s = (double)items / median;
        r.main_cpu_ms = (u1.cpu_s - u0.cpu_s) * 1e3 / measured;
        r.minflt_per_frame = (double)(u1.minflt - u0.minflt) / measured;
    }
    fflush(stdout);
    printf("@row %s %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", r.label.c_str(), r.n, r.frames,
           r.median_ms, r.p10_ms, r.p90_ms, r.sprites_per_s, r.main_cpu_ms, r.minflt_per_frame);
    fflush(stdout);

    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

// --- the parent: one child process per case -----------------------------

std::string self_path()
{
    char buf[4096];
    ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (len <= 0) {
        perror("readlink /proc/self/exe");
        exit(1);
    }
    buf[len] = '\0';
    return buf;
}

bool spawn_case(const Case& c, const Options& opt, Result* out)
{
    std::vector<std::string> args = {self_path(), "--child"};
    if (c.mallopt)
        args.push_back("--mallopt");
    if (c.plain_frag)
        args.push_back("--plain-frag");
    if (c.switch_frag)
        args.push_back("--switch-frag");
    if (c.depth_stencil)
        args.push_back("--depth-stencil");
    if (!c.frag_file.empty()) {
        args.push_back("--frag-file");
        args.push_back(c.frag_file);
    }
    if (opt.measured >= 0) {
        args.push_back("--frames");
        args.push_back(std::to_string(opt.warmup) + "," + std::to_string(opt.measured));
    }
    args.push_back(c.workload);
    args.push_back(std::to_string(c.n));

    int fds[2];
    if (pipe(fds) != 0) {
        perror("pipe");
        exit(1);
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buf[4096];
    for (;;) {
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buf, (size_t)got);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    size_t at = output.find("@row ");
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos;
    if (ok) {
        char label[128];
        ok = sscanf(output.c_str() + at, "@row %127s %d %d %lf %lf %lf %lf %lf %lf", label, &out->n,
                    &out->frames, &out->median_ms, &out->p10_ms, &out->p90_ms, &out->sprites_per_s,
                    &out->main_cpu_ms, &out->minflt_per_frame) == 9;
        out->label = label;
    }
    if (!ok)
        fprintf(stderr, "bench_frames: %s N=%d failed (status %d); its output:\n%s\n",
                c.label().c_str(), c.n, status, output.c_str());
    return ok;
}

void print_csv(FILE* f, const std::vector<Result>& rows)
{
    fprintf(f, "workload,n,frames,median_ms,p10_ms,p90_ms,sprites_per_s,main_cpu_ms\n");
    for (const Result& r : rows)
        fprintf(f, "%s,%d,%d,%.4f,%.4f,%.4f,%.0f,%.4f\n", r.label.c_str(), r.n, r.frames,
                r.median_ms, r.p10_ms, r.p90_ms, r.sprites_per_s, r.main_cpu_ms);
}

void print_table(const std::vector<Result>& rows, bool verbose)
{
    printf("%-20s %7s %6s %10s %10s %10s %12s %12s", "workload", "N", "frames", "median ms",
           "p10 ms", "p90 ms", "sprites/s", "main CPU ms");
    if (verbose)
        printf(" %12s", "minflt/frame");
    printf("\n");
    for (const Result& r : rows) {
        printf("%-20s %7d %6d %10.3f %10.3f %10.3f %12.0f %12.3f", r.label.c_str(), r.n, r.frames,
               r.median_ms, r.p10_ms, r.p90_ms, r.sprites_per_s, r.main_cpu_ms);
        if (verbose)
            printf(" %12.1f", r.minflt_per_frame);
        printf("\n");
    }
}

Case make_case(const Options& opt, const std::string& workload, int n)
{
    Case c;
    c.workload = workload;
    c.n = n;
    c.mallopt = opt.mallopt;
    c.plain_frag = opt.plain_frag;
    c.switch_frag = opt.switch_frag;
    c.frag_file = opt.frag_file;
    c.depth_stencil = opt.depth_stencil;
    return c;
}

// Every workload at every N, with the comparison rows. Cases that are
// compared with each other run next to each other, so that the noise of a
// shared machine hits both alike; the table is then grouped by workload.
std::vector<Case> full_run_order(const Options& opt)
{
    enum Variant { PLAIN, MALLOPT, PLAIN_FRAG, SWITCH_FRAG, DEPTH_STENCIL };
    std::vector<Case> order;
    auto add = [&](const char* w, int n, Variant v) {
        Case c = make_case(opt, w, n);
        c.mallopt = c.mallopt || v == MALLOPT;
        c.plain_frag = c.plain_frag || v == PLAIN_FRAG;
        c.switch_frag = c.switch_frag || v == SWITCH_FRAG;
        c.depth_stencil = c.depth_stencil || v == DEPTH_STENCIL;
        order.push_back(c);
    };
    bool extras = !opt.mallopt && !opt.plain_frag && !opt.switch_frag && opt.frag_file.empty() &&
                  !opt.depth_stencil;
    for (int n : default_ns) {
        add("sprites", n, PLAIN);
        if (extras && n == 10000) {
            add("sprites", n, DEPTH_STENCIL);
            add("sprites", n, PLAIN_FRAG);
            add("sprites", n, SWITCH_FRAG);
        }
        add("mixed", n, PLAIN);
        if (extras && n == 10000)
            add("mixed", n, DEPTH_STENCIL);
        if (extras)
            add("sprites", n, MALLOPT);
        add("tiny", n, PLAIN);
        if (extras && n == 100000)
            add("tiny", n, DEPTH_STENCIL);
        add("unbatched", n, PLAIN);
        if (extras)
            add("tiny", n, MALLOPT);
        add("quads", n, PLAIN);
        if (extras && n == 10000)
            add("quads", n, DEPTH_STENCIL);
        add("text", n, PLAIN); // beside quads: their per-item costs are compared
    }
    for (int run : mixed_primitive_runs)
        add("mixed-primitives", run, PLAIN);
    add("demo", demo_n, PLAIN);
    if (extras) {
        add("demo", demo_n, DEPTH_STENCIL);
        add("demo", demo_n, PLAIN_FRAG);
        add("demo", demo_n, SWITCH_FRAG);
    }
    return order;
}

int display_rank(const std::string& label)
{
    static const char* const order[] = {"sprites",
                                        "sprites+depthstencil",
                                        "sprites+plainfrag",
                                        "sprites+switch",
                                        "sprites+mallopt",
                                        "mixed",
                                        "mixed+depthstencil",
                                        "tiny",
                                        "tiny+depthstencil",
                                        "tiny+mallopt",
                                        "unbatched",
                                        "quads",
                                        "quads+depthstencil",
                                        "text",
                                        "demo",
                                        "demo+depthstencil",
                                        "demo+plainfrag",
                                        "demo+switch",
                                        "mixed-primitives"};
    for (int i = 0; i < (int)(sizeof order / sizeof order[0]); i++)
        if (label == order[i])
            return i;
    return 100;
}

[[noreturn]] void usage()
{
    fprintf(stderr, "usage: bench_frames [--csv] [--csv-file PATH] [--mallopt] [--plain-frag]\n"
                    "                    [--switch-frag] [--frag-file PATH] [--depth-stencil]\n"
                    "                    [--verbose] [--frames WARMUP,MEASURED] [WORKLOAD [N]]\n"
                    "workloads: sprites tiny mixed quads demo unbatched text mixed-primitives\n");
    exit(2);
}

Options parse(int argc, char** argv)
{
    Options opt;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--csv")
            opt.csv = true;
        else if (a == "--verbose")
            opt.verbose = true;
        else if (a == "--child")
            opt.child = true;
        else if (a == "--mallopt")
            opt.mallopt = true;
        else if (a == "--plain-frag")
            opt.plain_frag = true;
        else if (a == "--switch-frag")
            opt.switch_frag = true;
        else if (a == "--depth-stencil")
            opt.depth_stencil = true;
        else if (a == "--checksum")
            opt.checksum = true;
        else if (a == "--frag-file" && i + 1 < argc)
            opt.frag_file = argv[++i];
        else if (a == "--csv-file" && i + 1 < argc)
            opt.csv_file = argv[++i];
        else if (a == "--frames" && i + 1 < argc) {
            if (sscanf(argv[++i], "%d,%d", &opt.warmup, &opt.measured) != 2 || opt.warmup < 0 ||
                opt.measured < 0)
                usage();
        } else if (a.size() > 1 && a[0] == '-')
            usage();
        else
            positional.push_back(a);
    }
    if (positional.size() > 2)
        usage();
    if (!positional.empty()) {
        opt.workload = positional[0];
        if (find_workload(opt.workload) == nullptr)
            usage();
    }
    if (positional.size() == 2) {
        char* end = nullptr;
        long n = strtol(positional[1].c_str(), &end, 10);
        if (*end != '\0' || n < 0 || n > 100000000)
            usage();
        opt.n = (int)n;
        opt.n_given = true;
    }
    // Another fragment shader only makes sense for textured quads, and one
    // at a time.
    bool textured = opt.workload.empty() || opt.workload == "sprites" || opt.workload == "tiny" ||
                    opt.workload == "mixed" || opt.workload == "demo";
    int frags = (int)opt.plain_frag + (int)opt.switch_frag + (int)!opt.frag_file.empty();
    if ((frags > 0 && !textured) || frags > 1)
        usage();
    return opt;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt = parse(argc, argv);
    if (opt.child) {
        if (opt.workload.empty())
            usage();
        return run_case(make_case(opt, opt.workload, opt.n), opt);
    }

    std::vector<Case> cases;
    if (opt.workload.empty()) {
        cases = full_run_order(opt);
        if (opt.plain_frag || opt.switch_frag || !opt.frag_file.empty())
            std::erase_if(cases, [](const Case& c) {
                return c.workload != "sprites" && c.workload != "demo";
            });
    } else if (opt.n_given) {
        cases.push_back(make_case(opt, opt.workload, opt.n));
    } else if (opt.workload == "demo") {
        cases.push_back(make_case(opt, opt.workload, demo_n));
    } else if (opt.workload == "mixed-primitives") {
        for (int run : mixed_primitive_runs)
            cases.push_back(make_case(opt, opt.workload, run));
    } else {
        for (int n : default_ns)
            cases.push_back(make_case(opt, opt.workload, n));
    }

    std::vector<Result> rows;
    for (const Case& c : cases) {
        fprintf(stderr, "bench_frames: %s N=%d\n", c.label().c_str(), c.n);
        Result r;
        if (!spawn_case(c, opt, &r))
            return 1;
        rows.push_back(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Result& a, const Result& b) {
        int ra = display_rank(a.label), rb = display_rank(b.label);
        return ra != rb ? ra < rb : a.n < b.n;
    });

    if (opt.csv)
        print_csv(stdout, rows);
    else
        print_table(rows, opt.verbose);
    if (!opt.csv_file.empty()) {
        FILE* f = fopen(opt.csv_file.c_str(), "w");
        if (f == nullptr) {
            perror(opt.csv_file.c_str());
            return 1;
        }
        print_csv(f, rows);
        fclose(f);
    }
    return 0;
}
