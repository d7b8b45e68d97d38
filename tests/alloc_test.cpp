// Drawing allocates nothing: after warm-up, frames of textured and coloured
// quads, shapes, text boxes and colour runs, the camera update and the global
// flush make no heap allocation of the library's own.
//
// This executable replaces malloc, calloc, realloc and the aligned
// allocators with counting versions that forward to glibc. Counting is armed
// only on the test's thread and only around library calls; an allocation
// made while that thread is inside a GL call (a wrapper of gl_trace.h, the
// driver's work included) is the driver's and is counted apart; so is one made inside a
// window-system query (glfwGetWindowSize or glfwGetFramebufferSize, an X
// round trip whose reply buffers Xlib allocates), which their stand-ins
// (window_size_fake.h, and the one below) tell apart. The camera reads the
// sizes the library keeps from GLFW's callbacks and makes no such query; a
// render target's presentation does.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/effect.h>
#include <batch2d/geometry.h>
#include "gl_trace.h"
#include <batch2d/quad.h>
#include <batch2d/render_target.h>
#include <batch2d/shapes.h>
#include "support.h"
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>
#include "window_size_fake.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace
{

thread_local bool armed = false;
long own_allocations = 0;           // armed thread, outside GL and GLFW calls
long driver_allocations = 0;        // armed thread, inside GL calls
long window_system_allocations = 0; // armed thread, inside glfwGetWindowSize
                                    // or glfwGetFramebufferSize
thread_local int framebuffer_size_depth = 0;
long framebuffer_size_queries = 0; // calls of glfwGetFramebufferSize, by any caller

void note_allocation()
{
    if (!armed)
        return;
    if (inside_window_size_query() || framebuffer_size_depth > 0)
        window_system_allocations++;
    else if (trace_inside_gl_call())
        driver_allocations++;
    else
        own_allocations++;
}

// Counts the allocations of this thread while it lives.
struct Armed {
    Armed() { armed = true; }
    ~Armed() { armed = false; }
};

void reset_counts()
{
    own_allocations = 0;
    driver_allocations = 0;
    window_system_allocations = 0;
}

} // namespace

extern "C" void* malloc(size_t size) noexcept
{
    note_allocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) noexcept
{
    note_allocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept
{
    note_allocation();
    return __libc_realloc(block, size);
}

extern "C" void* memalign(size_t alignment, size_t size) noexcept
{
    note_allocation();
    return __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    note_allocation();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    note_allocation();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}

// GLFW's framebuffer-size query asks the X server, whose library allocates:
// those allocations are the window system's, as glfwGetWindowSize's are.
extern "C" void glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height)
{
    using Fn = void (*)(GLFWwindow*, int*, int*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glfwGetFramebufferSize"));
    framebuffer_size_depth++;
    framebuffer_size_queries++;
    real(window, width, height);
    framebuffer_size_depth--;
}

namespace
{

// Calls through a volatile pointer, so that the compiler cannot drop an
// allocation whose result is unused.
template <typename F>
F* opaque(F* fn)
{
    F* volatile p = fn;
    return p;
}

struct AllocatorCase {
    const char* name;
    void (*allocate_and_free)();
};

const AllocatorCase allocator_cases[] = {
    {"malloc", [] { free(opaque(&malloc)(24)); }},
    {"calloc", [] { free(opaque(&calloc)(3, 8)); }},
    {"realloc", [] { free(opaque(&realloc)(nullptr, 24)); }},
    {"posix_memalign",
     [] {
         void* p = nullptr;
         if (opaque(&posix_memalign)(&p, 64, 24) == 0)
             free(p);
     }},
    {"operator new",
     [] {
         void* (*allocate)(size_t) = &::operator new;
         void* p = opaque(allocate)(24);
         ::operator delete(p);
     }},
};

TEST(AllocationCounter, CountsEachAllocatorOnTheArmedThread)
{
    for (const AllocatorCase& c : allocator_cases) {
        reset_counts();
        {
            Armed armed_scope;
            c.allocate_and_free();
        }
        EXPECT_EQ(own_allocations, 1) << c.name;
        EXPECT_EQ(driver_allocations, 0) << c.name;
    }
}

TEST(AllocationCounter, IgnoresUnarmedCodeAndOtherThreads)
{
    reset_counts();
    free(opaque(&malloc)(24));
    // The other thread allocates while this one is armed.
    std::atomic<int> stage{0};
    std::thread other([&stage] {
        while (stage.load() != 1) {
        }
        free(opaque(&malloc)(24));
        stage.store(2);
    });
    {
        Armed armed_scope;
        stage.store(1);
        while (stage.load() != 2) {
        }
    }
    other.join();
    EXPECT_EQ(own_allocations, 0);
    EXPECT_EQ(driver_allocations, 0);
}

TEST(AllocationCounter, CountsAllocationsInsideGlCallsAsTheDriversOwn)
{
    test_window();
    trace_install_wrappers();
    const char* source = "#version 460 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    reset_counts();
    {
        Armed armed_scope;
        GLuint shader = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glDeleteShader(shader);
    }
    EXPECT_EQ(own_allocations, 0);
    EXPECT_GT(driver_allocations, 0) << "compiling a shader allocates in the driver";
}

// The library's part of one frame: camera and uniform buffer, textured quads
// over four textures (three early submissions for running out of slots),
// coloured quads (one early submission for a full batch), both transform
// entry points, regions of a texture, and the global flush.
struct Scene {
    Window window = nullptr;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
    Texture textures[4] = {};
    uint32_t seed = 0x2545F491u;

    float next(uint32_t range)
    {
        seed = seed * 1664525u + 1013904223u;
        return (float)((seed >> 8) % range);
    }
};

void library_frame(Scene& scene)
{
    update_camera(scene.camera, scene.window);
    set_uniform_data(scene.buffer, scene.camera->m);
    const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 100; i++) {
        float x = scene.next(768), y = scene.next(568);
        draw_texture(scene.textures[i % 4], vec2{x + 16.0f, y + 16.0f}, vec2{32.0f, 32.0f}, white);
    }
    mat4 transform = {40.0f, 0.0f, 0.0f, 100.0f, 0.0f, 40.0f, 0.0f, 100.0f,
                      0.0f,  0.0f, 1.0f, 0.0f,   0.0f, 0.0f,  0.0f, 1.0f};
    draw_texture_trans(scene.textures[1], transform, white);
    draw_texture_region(scene.textures[2], vec4{8, 8, -32, 32}, vec2{50, 50}, vec2{64, 64}, white);
    draw_texture_region_trans(scene.textures[3], vec4{0, 64, 64, 64}, transform, white);
    const vec4 orange = {0.9f, 0.5f, 0.1f, 0.5f};
    for (int i = 0; i < 500; i++) {
        float x = scene.next(768), y = scene.next(568);
        draw_quad(vec2{x + 4.0f, y + 4.0f}, vec2{8.0f, 8.0f}, orange);
    }
    draw_quad_trans(transform, orange);
    flush();
}

TEST(FrameAllocations, FramesAfterWarmUpAllocateNothing)
{
    Scene scene;
    scene.window = test_window();
    trace_install_wrappers();
    setup_textures();
    setup_quads();
    scene.camera = create_camera(vec2{0.0f, 0.0f});
    scene.buffer = create_uniform_buffer(sizeof(CameraMatrices));
    for (Texture& t : scene.textures)
        t = load_texture("assets/cat.png");

    long window_system_queries = 0; // made inside the counted library frames
    auto frame = [&](bool count) {
        glfwPollEvents();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (count) {
            const long before = window_size_query_count() + framebuffer_size_queries;
            {
                Armed armed_scope;
                library_frame(scene);
            }
            window_system_queries += window_size_query_count() + framebuffer_size_queries - before;
        } else {
            library_frame(scene);
        }
        glFinish();
        glfwSwapBuffers(scene.window);
    };

    for (int i = 0; i < 30; i++)
        frame(false);
    reset_counts();
    for (int i = 0; i < 1000; i++)
        frame(true);

    EXPECT_EQ(own_allocations, 0) << "allocations of the library in 1000 frames";
    // The counter was live: the driver's allocations during the same calls
    // reached it and were told apart.
    EXPECT_GT(driver_allocations, 0);
    // The camera's update asks the window system nothing: the library keeps
    // the window's size from GLFW's callbacks.
    EXPECT_EQ(window_system_queries, 0);
    EXPECT_EQ(window_system_allocations, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The same scene's textured quads under an effect with uniforms that change
// every frame (a submission each), an extra texture and per-quad data, with
// textured and coloured geometry, a nine-slice panel, hairlines and the
// per-frame reload checks of an unchanged effect and texture: the library
// allocates nothing.
TEST(FrameAllocations, FramesWithAnEffectAllocateNothing)
{
    Scene scene;
    scene.window = test_window();
    trace_install_wrappers();
    TempDir dir;
    const std::string path = dir.write("pulse.frag", R"(layout(std140, binding = 1) uniform Pulse {
    vec4 time;
};
vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)
{
    vec4 noise = texture(effect_texture0, uv);
    return mix(texel * tint, vec4(1.0), data.x * noise.r * fract(time.x));
}
)");
    Effect* effect = nullptr;
    capture_stdout([&] {
        setup_textures();
        setup_quads();
        for (Texture& t : scene.textures)
            t = load_texture("assets/cat.png");
        effect = create_effect(path.c_str(), 16, 1);
    });
    set_effect_texture(effect, 0, scene.textures[1]);
    scene.camera = create_camera(vec2{0.0f, 0.0f});
    scene.buffer = create_uniform_buffer(sizeof(CameraMatrices));
    GeometryVertex trail[64];
    for (int i = 0; i < 64; i++)
        trail[i] = GeometryVertex{{20.0f + 10.0f * (float)(i / 2), 300.0f + 20.0f * (float)(i % 2)},
                                  {(float)(i / 2) * 4.0f, (float)(i % 2) * 64.0f},
                                  {1.0f, 1.0f, 1.0f, (float)i / 64.0f}};
    int strip[186];
    for (int t = 0; t < 62; t++)
        for (int k = 0; k < 3; k++)
            strip[t * 3 + k] = t + k;
    const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    int frames = 0;
    volatile bool reloaded = false;

    auto frame = [&](bool count) {
        glfwPollEvents();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Armed* armed_scope = count ? new Armed : nullptr;
        reloaded = reloaded || reload_effect(effect);
        reloaded = reloaded || reload_texture(scene.textures[2], "assets/cat.png");
        update_camera(scene.camera, scene.window);
        set_uniform_data(scene.buffer, scene.camera->m);
        use_effect(effect);
        const float time[4] = {(float)frames * 0.01f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 200; i++) {
            set_effect_uniforms(effect, time);
            set_effect_data(vec4{(float)(i % 7) / 7.0f, 0.0f, 0.0f, 0.0f});
            float x = scene.next(768), y = scene.next(568);
            draw_texture(scene.textures[i % 4], vec2{x + 16.0f, y + 16.0f}, vec2{32.0f, 32.0f},
                         white);
        }
        draw_geometry(scene.textures[0], trail, 64, strip, 186);
        draw_nine_slice(scene.textures[3], vec4{0, 0, 64, 64}, vec4{8, 8, 8, 8}, vec2{400, 300},
                        vec2{300, 120}, white);
        use_effect(NULL);
        draw_geometry(0, trail, 64, NULL, 63);
        draw_rect_outline(vec2{400, 300}, vec2{200, 100}, 0.0f, white);
        draw_line(vec2{0, 0}, vec2{800, 600}, 0.0f, white);
        flush();
        delete armed_scope;
        frames++;
        glFinish();
        glfwSwapBuffers(scene.window);
    };

    for (int i = 0; i < 30; i++)
        frame(false);
    reset_counts();
    for (int i = 0; i < 300; i++)
        frame(true);

    EXPECT_EQ(own_allocations, 0) << "allocations of the library in 300 frames";
    EXPECT_FALSE(reloaded) << "neither file changed";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Shapes of every kind (one of them larger than the batch) drawn into a
// render target, which is then presented: the library allocates nothing.
TEST(FrameAllocations, ShapesIntoARenderTargetAllocateNothing)
{
    Scene scene;
    scene.window = test_window();
    trace_install_wrappers();
    setup_quads();
    scene.camera = create_camera(vec2{0.0f, 0.0f});
    scene.buffer = create_uniform_buffer(sizeof(CameraMatrices));
    RenderTarget* target = create_render_target(320, 180);
    vec2 points[1200];
    for (int i = 0; i < 1200; i++)
        points[i] = vec2{160.0f + 80.0f * cosf(i * 0.00523f), 90.0f + 80.0f * sinf(i * 0.00523f)};
    const vec4 colour = {0.2f, 0.7f, 0.9f, 0.5f};

    auto frame = [&](bool count) {
        glfwPollEvents();
        Armed* armed_scope = count ? new Armed : nullptr;
        begin_render_target(target);
        update_camera_size(scene.camera, target->width, target->height);
        set_uniform_data(scene.buffer, scene.camera->m);
        draw_line(vec2{10, 10}, vec2{300, 170}, 3.0f, colour);
        draw_polyline(points, 1200, 2.0f, colour, true); // more than a batch
        draw_polygon(points, 600, colour);
        draw_rect_outline(vec2{160, 90}, vec2{100, 60}, 4.0f, colour);
        draw_triangle(vec2{0, 0}, vec2{40, 0}, vec2{0, 40}, colour);
        draw_circle(vec2{60, 120}, 30.0f, colour);
        draw_ring(vec2{250, 60}, 20.0f, 35.0f, colour);
        end_render_target();
        present_render_target(target, scene.window, PRESENT_INTEGER_SCALE);
        window_to_target(target, scene.window, PRESENT_INTEGER_SCALE, vec2{400, 300});
        delete armed_scope;
        glFinish();
        glfwSwapBuffers(scene.window);
    };

    for (int i = 0; i < 30; i++)
        frame(false);
    reset_counts();
    for (int i = 0; i < 300; i++)
        frame(true);

    EXPECT_EQ(own_allocations, 0) << "allocations of the library in 300 frames";
    EXPECT_GT(window_system_allocations, 0); // the size queries reached the counter
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Text boxes of every alignment, wrapped and height-limited, colour runs,
// two fonts taking turns (a submission at each change) and more glyphs than
// the batch holds, with the measuring calls, and glyphs past the atlas from
// a font and its fallback: the library allocates nothing.
TEST(FrameAllocations, TextBoxesAndRunsAllocateNothing)
{
    Scene scene;
    scene.window = test_window();
    trace_install_wrappers();
    Font* fonts[3] = {};
    capture_stdout([&] {
        setup_text();
        fonts[0] = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
        fonts[1] = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 24);
        // Glyphs rasterised in the warm-up, from the font and its fallback.
        fonts[2] = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20);
        font_add_fallback(fonts[2], "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
    });
    scene.camera = create_camera(vec2{0.0f, 0.0f});
    scene.buffer = create_uniform_buffer(sizeof(CameraMatrices));
    const char* story = "The inventory holds a well-worn sword, three potions and a map of the "
                        "northern caves.\n\nTalk to the smith before nightfall: she pays in gold "
                        "for every wolf pelt, and Llanfairpwllgwyngyll is a long way off. ";
    const vec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    const TextRun runs[] = {{"You found ", white},
                            {"the Amulet", vec4{1.0f, 0.8f, 0.2f, 1.0f}},
                            {" of Vale", vec4{0.4f, 0.7f, 1.0f, 1.0f}},
                            {"! Well-earned.", white}};
    TextLine lines[16];
    volatile float sink = 0.0f;

    auto frame = [&](bool count) {
        glfwPollEvents();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Armed* armed_scope = count ? new Armed : nullptr;
        update_camera(scene.camera, scene.window);
        set_uniform_data(scene.buffer, scene.camera->m);
        const TextAlign aligns[] = {TEXT_ALIGN_LEFT, TEXT_ALIGN_CENTRE, TEXT_ALIGN_RIGHT};
        for (int i = 0; i < 6; i++) {
            Font* font = fonts[i % 2];
            const vec4 box = {10.0f + 130.0f * (float)i, 10.0f, 120.0f, i == 5 ? 60.0f : 0.0f};
            draw_text_box(font, story, box, aligns[i % 3], white);
            draw_text_runs(font, runs, 4, vec4{box.x, 400.0f, box.z, 0.0f}, aligns[(i + 1) % 3]);
        }
        sink = sink + measure_text_box(fonts[0], story, 200.0f).y;
        sink = sink + (float)text_lines(fonts[1], story, 150.0f, lines, 16);
        draw_text(fonts[2], "Łódź Ελληνικά Русский 日本語", vec2{10.0f, 500.0f}, white);
        sink = sink + measure_text(fonts[2], "ΑΥ Ту Ťo").x;
        flush();
        delete armed_scope;
        glFinish();
        glfwSwapBuffers(scene.window);
    };

    for (int i = 0; i < 30; i++)
        frame(false);
    reset_counts();
    for (int i = 0; i < 300; i++)
        frame(true);

    EXPECT_EQ(own_allocations, 0) << "allocations of the library in 300 frames";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace
