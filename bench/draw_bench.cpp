// Microbenchmarks of the CPU path of one quad: the cost per call of
// draw_quad and draw_texture into their batches, with the early submissions
// that a full batch makes included (amortised over the quads); and the cost
// per glyph of text whose glyphs are rasterised by the draw, against text
// drawn again.
//
// Needs a display: the window and its GL context are created once in main.
#include <glad/gl.h>

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/init.h>
#include <batch2d/quad.h>
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

const int position_count = 4096; // a power of two: the index wraps with a mask

// 2x2-pixel quads at positions of the benchmarks' generator, so that the
// driver's rasterisation stays small next to the CPU path.
std::vector<vec2> make_positions()
{
    std::vector<vec2> positions;
    uint32_t s = 0x2545F491u;
    for (int i = 0; i < position_count; i++) {
        s = s * 1664525u + 1013904223u;
        float x = (float)((s >> 8) % 768);
        s = s * 1664525u + 1013904223u;
        float y = (float)((s >> 8) % 568);
        positions.push_back(vec2{x + 1.0f, y + 1.0f});
    }
    return positions;
}

const std::vector<vec2>& positions()
{
    static const std::vector<vec2> p = make_positions();
    return p;
}

// A 64x64 RGBA8 texture of one colour, made directly in GL: these
// benchmarks measure drawing, not loading.
Texture make_texture(unsigned char shade)
{
    std::vector<unsigned char> pixels(64 * 64 * 4, shade);
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureStorage2D(name, 1, GL_RGBA8, 64, 64);
    glTextureSubImage2D(name, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return name;
}

Texture textures[16];

const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
const vec4 colour = {0.9f, 0.5f, 0.1f, 1.0f};

// Submits what is left and waits, so that one benchmark's pending work does
// not run into the next one's timing.
void drain()
{
    flush();
    glFinish();
}

void BM_draw_quad(benchmark::State& state)
{
    const vec2* p = positions().data();
    uint32_t i = 0;
    for (auto _ : state) {
        draw_quad(p[i & (position_count - 1)], vec2{2.0f, 2.0f}, colour);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
    drain();
}
BENCHMARK(BM_draw_quad);

void BM_draw_texture(benchmark::State& state)
{
    const vec2* p = positions().data();
    uint32_t i = 0;
    for (auto _ : state) {
        draw_texture(textures[0], p[i & (position_count - 1)], vec2{2.0f, 2.0f}, white);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
    drain();
}
BENCHMARK(BM_draw_texture);

// 16 textures in turn: each quad looks its texture up among the 16 slots taken.
void BM_draw_texture_16_textures(benchmark::State& state)
{
    const vec2* p = positions().data();
    uint32_t i = 0;
    for (auto _ : state) {
        draw_texture(textures[i & 15], p[i & (position_count - 1)], vec2{2.0f, 2.0f}, white);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
    drain();
}
BENCHMARK(BM_draw_texture_16_textures);

// The same quads through the transform entry points, without the
// position-and-size matrix product.
void BM_draw_quad_trans(benchmark::State& state)
{
    const vec2* p = positions().data();
    uint32_t i = 0;
    for (auto _ : state) {
        vec2 q = p[i & (position_count - 1)];
        mat4 t = {2.0f, 0.0f, 0.0f, q.x,  0.0f, 2.0f, 0.0f, q.y,
                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        draw_quad_trans(t, colour);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
    drain();
}
BENCHMARK(BM_draw_quad_trans);

void BM_draw_texture_trans(benchmark::State& state)
{
    const vec2* p = positions().data();
    uint32_t i = 0;
    for (auto _ : state) {
        vec2 q = p[i & (position_count - 1)];
        mat4 t = {2.0f, 0.0f, 0.0f, q.x,  0.0f, 2.0f, 0.0f, q.y,
                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        draw_texture_trans(textures[0], t, white);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
    drain();
}
BENCHMARK(BM_draw_texture_trans);

// Text of N code points of the CJK ideographs, drawn from Droid Sans
// Fallback as DejaVu Sans's fallback at 24 pixels.
const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const cjk = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const uint32_t first_ideograph = 0x4E00;
const uint32_t ideographs_per_font = 4096; // about 3 of the font's pages

Font* fresh_font()
{
    Font* font = load_font(sans, 24);
    font_add_fallback(font, cjk);
    return font;
}

std::string ideographs(uint32_t first, int count)
{
    std::string s;
    for (uint32_t c = first; c < first + (uint32_t)count; c++) {
        s += (char)(0xE0 | c >> 12);
        s += (char)(0x80 | (c >> 6 & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    }
    return s;
}

// Every glyph new: each draw rasterises N glyphs not drawn before and
// uploads them into the font's pages. A font that has taken
// ideographs_per_font of them is replaced, outside the timing, so that the
// pages never reach their budget.
void BM_text_first_draw(benchmark::State& state)
{
    const int n = (int)state.range(0);
    Font* font = nullptr;
    uint32_t next = first_ideograph;
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        if (font == nullptr || next + (uint32_t)n > first_ideograph + ideographs_per_font) {
            font = fresh_font();
            next = first_ideograph;
        }
        text = ideographs(next, n);
        next += (uint32_t)n;
        state.ResumeTiming();
        draw_text(font, text.c_str(), vec2{10.0f, 300.0f}, white);
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    drain();
}
BENCHMARK(BM_text_first_draw)->Arg(64)->Unit(benchmark::kMicrosecond);

// The same N glyphs drawn again: each is looked up, nothing is rasterised.
void BM_text_later_draws(benchmark::State& state)
{
    const int n = (int)state.range(0);
    Font* font = fresh_font();
    const std::string text = ideographs(first_ideograph, n);
    draw_text(font, text.c_str(), vec2{10.0f, 300.0f}, white);
    drain();
    const size_t rasterised = font_glyph_stats(font).rasterised;
    for (auto _ : state)
        draw_text(font, text.c_str(), vec2{10.0f, 300.0f}, white);
    state.SetItemsProcessed(state.iterations() * n);
    drain();
    if (font_glyph_stats(font).rasterised != rasterised)
        state.SkipWithError("later draws rasterised glyphs");
}
BENCHMARK(BM_text_later_draws)->Arg(64)->Unit(benchmark::kMicrosecond);

// The camera's per-frame update alone: it reads the window size the library
// keeps from GLFW's size callbacks (no round trip to the X server) and
// rebuilds both matrices.
Window bench_window = nullptr;
Camera* bench_camera = nullptr;

void BM_update_camera(benchmark::State& state)
{
    for (auto _ : state) {
        update_camera(bench_camera, bench_window);
        benchmark::DoNotOptimize(bench_camera->m->projection);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_update_camera);

} // namespace

int main(int argc, char** argv)
{
    Window window = create_window(800, 600, "bench_draw");
    glfwSwapInterval(0);
    setup_quads();
    setup_textures();
    setup_text();
    bench_window = window;
    bench_camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    update_camera(bench_camera, window);
    set_uniform_data(buffer, bench_camera->m);
    for (int i = 0; i < 16; i++)
        textures[i] = make_texture((unsigned char)(64 + 8 * i));
    fflush(stdout);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
