// The scenario program: `scenario NAME [ARG...]` runs one scenario that ends
// the process the way the library ends it, so that a test can check its
// output and status from outside. Scenarios that read files take them from
// the working directory, where the test has written them.
#include <GLFW/glfw3.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <batch2d/atlas.h>
#include <batch2d/batch.h>
#include <batch2d/blend.h>
#include <batch2d/camera.h>
#include <batch2d/clip.h>
#include <batch2d/effect.h>
#include <batch2d/events.h>
#include <batch2d/init.h>
#include <batch2d/log.h>
#include <batch2d/quad.h>
#include <batch2d/render_target.h>
#include <batch2d/screenshot.h>
#include <batch2d/shaders.h>
#include <batch2d/shapes.h>
#include <batch2d/slibs.h>
#include "support.h"
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

const vec4 white{1.0f, 1.0f, 1.0f, 1.0f};

// --- window ------------------------------------------------------------------

// Reports on stderr, at exit, whether GLFW was left initialised.
void report_glfw_state()
{
    static bool not_initialized = false;
    glfwSetErrorCallback([](int code, const char*) {
        if (code == GLFW_NOT_INITIALIZED)
            not_initialized = true;
    });
    glfwGetTime(); // fails with GLFW_NOT_INITIALIZED after glfwTerminate
    fprintf(stderr, not_initialized ? "glfw terminated\n" : "glfw initialized\n");
}

void window_creation_fails(char**)
{
    atexit(report_glfw_state);
    init_gl(9, 9); // no driver offers a 9.9 context
    create_window(100, 100, "scenario");
}

// Frames of process_input while Escape goes down, is held and is released
// (by xdotool from outside). While held, the flag is cleared before every
// process_input, which must set it again; after release nothing clears it.
// Prints how many frames each phase had and how many left the flag set.
void hold_escape(char**)
{
    Window window = quiet_window();
    auto escape_down = [&] { return glfwGetKey(window, GLFW_KEY_ESCAPE) == GLFW_PRESS; };
    auto frame = [&] {
        glfwSwapBuffers(window);
        glfwPollEvents();
        usleep(5000);
    };

    for (int waited = 0; !escape_down(); waited++) {
        if (waited == 4000) { // 20 s
            printf("escape never pressed\n");
            exit(1);
        }
        process_input(window);
        if (glfwWindowShouldClose(window)) {
            printf("flag set before escape\n");
            exit(1);
        }
        frame();
    }

    int held = 0;
    int held_and_set = 0;
    for (; escape_down(); held++) {
        if (held == 4000) {
            printf("escape never released\n");
            exit(1);
        }
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        process_input(window);
        if (glfwWindowShouldClose(window))
            held_and_set++;
        frame();
    }

    int released_and_set = 0;
    for (int i = 0; i < 20; i++) {
        process_input(window);
        if (glfwWindowShouldClose(window))
            released_and_set++;
        frame();
    }
    printf("held: %d frames, flag set in %d\n", held, held_and_set);
    printf("released: 20 frames, flag kept in %d\n", released_and_set);
    exit(0);
}

// --- the window's buffers ------------------------------------------------------

// The default framebuffer's depth and stencil buffers, one line each:
// "NAME: none", or "NAME: default N bits" for one GLFW made. Only the object
// type may be asked of an absent one (any other query is an error).
void print_window_buffers()
{
    const struct {
        const char* name;
        GLenum attachment;
        GLenum size;
    } buffers[] = {
        {"depth", GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE},
        {"stencil", GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE},
    };
    for (const auto& b : buffers) {
        GLint type = -1;
        glGetNamedFramebufferAttachmentParameteriv(0, b.attachment,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_NONE) {
            printf("%s: none\n", b.name);
            continue;
        }
        GLint bits = -1;
        glGetNamedFramebufferAttachmentParameteriv(0, b.attachment, b.size, &bits);
        printf("%s: %s %d bits\n", b.name, type == GL_FRAMEBUFFER_DEFAULT ? "default" : "other",
               bits);
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        printf("GL error 0x%x\n", error);
}

// set_window_buffers(DEPTH, STENCIL) unless DEPTH is "default", then a
// window and its buffers.
void window_buffers(char** args)
{
    if (strcmp(args[0], "default") != 0)
        set_window_buffers(atoi(args[0]), atoi(args[1]));
    quiet_window();
    print_window_buffers();
    exit(0);
}

// A window after set_window_buffers(D1, S1), then another after
// set_window_buffers(D2, S2): each window takes the call before it.
void window_buffers_twice(char** args)
{
    for (int i = 0; i < 2; i++) {
        set_window_buffers(atoi(args[2 * i]), atoi(args[2 * i + 1]));
        quiet_window();
        print_window_buffers();
    }
    exit(0);
}

// A scene drawn into an 800x600 window with GLFW's buffers ("default") or
// with none ("none"), its pixels written to PATH as RGBA rows, top first:
//   sprites           the cat at 400 places, minified, at its size and enlarged
//   tinted-textures   600 quads of 16 translucent 16x16 images, each tinted
//   fractional-quads  500 coloured quads at fractional places and sizes,
//                     opaque and translucent
// Positions, sizes and colours come from a fixed generator, restarted every
// frame. The frame is drawn and shown three times and the third read back:
// llvmpipe takes its faster paths for a window without buffers only once a
// frame has been shown. Prints the window's buffers first.
void draw_scene(char** args)
{
    const std::string scene = args[0], buffers = args[1];
    if (buffers == "none")
        set_window_buffers(0, 0);
    else if (buffers != "default")
        exit(2);
    Window window = quiet_window(800, 600);
    print_window_buffers();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    use_camera(camera, window, create_uniform_buffer(sizeof(CameraMatrices)));

    uint32_t seed = 0;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::vector<Texture> textures;
    if (scene == "sprites") {
        setup_textures();
        textures.push_back(load_texture("assets/cat.png"));
    } else if (scene == "tinted-textures") {
        setup_textures();
        for (int t = 0; t < 16; t++) {
            Png png;
            png.width = png.height = 16;
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++)
                    for (int value : {x * 16 + t, y * 16, (x ^ y) * 16, 40 + (x + y) * 6 + t})
                        png.samples.push_back((uint16_t)value);
            const std::string bytes = encode_png(png);
            textures.push_back(load_texture_from_memory((const unsigned char*)bytes.data(),
                                                        bytes.size(), "generated"));
        }
    } else if (scene == "fractional-quads") {
        setup_quads();
    } else {
        exit(2);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (int frame = 0; frame < 3; frame++) {
        if (frame > 0)
            glfwSwapBuffers(window);
        glClear(GL_COLOR_BUFFER_BIT);
        seed = 0x9E3779B9u;
        if (scene == "sprites") {
            const float sides[] = {16.0f, 24.0f, 32.0f, 32.0f, 48.0f, 64.0f, 100.0f, 300.0f};
            for (int i = 0; i < 400; i++) {
                const float side = sides[next(8)];
                draw_texture(textures[0], vec2{(float)next(800), (float)next(600)},
                             vec2{side, side}, white);
            }
        } else if (scene == "tinted-textures") {
            for (int i = 0; i < 600; i++) {
                const vec4 tint = {
                    (float)(64 + next(192)) / 255.0f, (float)(64 + next(192)) / 255.0f,
                    (float)(64 + next(192)) / 255.0f, (float)(64 + next(192)) / 255.0f};
                const float side = (float)(8 + next(56));
                draw_texture(textures[next(16)], vec2{(float)next(800), (float)next(600)},
                             vec2{side, side}, tint);
            }
        } else {
            for (int i = 0; i < 500; i++) {
                const vec2 pos = {(float)next(6400) / 8.0f, (float)next(4800) / 8.0f};
                const vec2 size = {(float)(8 + next(400)) / 4.0f, (float)(8 + next(400)) / 4.0f};
                const vec4 colour = {(float)next(11) / 10.0f, (float)next(11) / 10.0f,
                                     (float)next(11) / 10.0f, i % 2 ? 1.0f : 0.5f};
                draw_quad(pos, size, colour);
            }
        }
        flush();
    }
    std::vector<unsigned char> rgba(800 * 600 * 4);
    if (!read_pixels(window, rgba.data(), rgba.size()))
        exit(1);
    FILE* out = fopen(args[2], "wb");
    if (out == NULL || fwrite(rgba.data(), 1, rgba.size(), out) != rgba.size() || fclose(out) != 0)
        exit(1);
    exit(0);
}

// --- drawing before set-up, a filter that is not one, null camera ------------

void draw_quad_before_setup(char**) { draw_quad(vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white); }

void draw_quad_trans_before_setup(char**) { draw_quad_trans(mat4Identity(), white); }

void draw_texture_before_setup(char**)
{
    draw_texture(1, vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
}

void draw_texture_trans_before_setup(char**) { draw_texture_trans(1, mat4Identity(), white); }

void draw_texture_region_before_setup(char**)
{
    draw_texture_region(1, vec4{0, 0, 1, 1}, vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
}

void draw_texture_region_trans_before_setup(char**)
{
    draw_texture_region_trans(1, vec4{0, 0, 1, 1}, mat4Identity(), white);
}

void draw_text_before_setup(char**)
{
    static Font font = {};
    draw_text(&font, "x", vec2{10.0f, 10.0f}, white);
}

void draw_text_box_before_setup(char**)
{
    static Font font = {};
    draw_text_box(&font, "x", vec4{10.0f, 10.0f, 100.0f, 0.0f}, TEXT_ALIGN_LEFT, white);
}

void draw_text_runs_before_setup(char**)
{
    static Font font = {};
    const TextRun run = {"x", white};
    draw_text_runs(&font, &run, 1, vec4{10.0f, 10.0f, 100.0f, 0.0f}, TEXT_ALIGN_LEFT);
}

void text_align_out_of_range(char**)
{
    quiet_window();
    setup_text();
    static Font font = {};
    draw_text_box(&font, "x", vec4{10.0f, 10.0f, 100.0f, 0.0f}, (TextAlign)3, white);
}

void text_run_without_text(char**)
{
    quiet_window();
    setup_text();
    static Font font = {};
    const TextRun runs[] = {{"x", white}, {NULL, white}};
    draw_text_runs(&font, runs, 2, vec4{10.0f, 10.0f, 100.0f, 0.0f}, TEXT_ALIGN_LEFT);
}

void text_lines_without_room(char**)
{
    static Font font = {};
    text_lines(&font, "x", 100.0f, NULL, 2);
}

// A shape named by the argument, drawn before setup_quads.
void draw_shape_before_setup(char** args)
{
    const vec2 points[] = {{0, 0}, {10, 0}, {10, 10}};
    const std::string shape = args[0];
    if (shape == "line")
        draw_line(points[0], points[1], 2.0f, white);
    else if (shape == "polyline")
        draw_polyline(points, 3, 2.0f, white, false);
    else if (shape == "outline")
        draw_rect_outline(points[1], points[2], 2.0f, white);
    else if (shape == "triangle")
        draw_triangle(points[0], points[1], points[2], white);
    else if (shape == "polygon")
        draw_polygon(points, 3, white);
    else if (shape == "circle")
        draw_circle(points[1], 5.0f, white);
    else if (shape == "ring")
        draw_ring(points[1], 2.0f, 5.0f, white);
}

void texture_filter_out_of_range(char**)
{
    create_window(64, 48, "scenario");
    set_texture_filter(load_texture("assets/cat.png"), (TextureFilter)2);
}

void update_null_camera(char**)
{
    Window window = create_window(64, 48, "scenario");
    update_camera(nullptr, window);
}

// --- broken preconditions ----------------------------------------------------

// Calls that need GL made before create_window has loaded it. Each must end
// on a failed assertion.
void load_texture_before_window(char**) { load_texture("assets/cat.png"); }

void load_texture_from_memory_before_window(char**)
{
    load_texture_from_memory((const unsigned char*)"text", 4, "text");
}

void setup_quads_before_window(char**) { setup_quads(); }

void setup_textures_before_window(char**) { setup_textures(); }

void setup_text_before_window(char**) { setup_text(); }

void load_font_before_window(char**)
{
    load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
}

void load_font_scaled_before_window(char**)
{
    load_font_scaled("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, 2.0f);
}

// load_font_scaled at the density DENSITY (as strtof reads it: 0, -1, nan, inf).
void load_font_scaled_at(char** args)
{
    quiet_window();
    load_font_scaled("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, strtof(args[0], NULL));
    printf("load_font_scaled returned\n");
    exit(0);
}

void create_batch_before_window(char**) { create_batch(28, 600); }

void create_uniform_buffer_before_window(char**) { create_uniform_buffer(128); }

void compile_shader_before_window(char**) { compile_shader("assets/quad.vert", GL_VERTEX_SHADER); }

void compile_shader_text_before_window(char**)
{
    compile_shader_text("text", "#version 460 core\nvoid main() {}\n", GL_VERTEX_SHADER);
}

void load_shader_program_before_window(char**) { load_shader_program(0); }

void enable_debugging_before_window(char**) { enable_debugging(); }

// Render targets and read-back before a window; a non-null target, so that
// only the GL check can stop them.
RenderTarget unmade_target = {1, 1, 4, 4};
void create_render_target_before_window(char**) { create_render_target(4, 4); }
void begin_render_target_before_window(char**) { begin_render_target(&unmade_target); }
void end_render_target_before_window(char**) { end_render_target(); }
void present_render_target_before_window(char**)
{
    present_render_target(&unmade_target, NULL, PRESENT_INTEGER_SCALE);
}
void read_pixels_before_window(char**)
{
    static unsigned char pixel[4];
    read_pixels(NULL, pixel, sizeof pixel);
}
void save_screenshot_before_window(char**) { save_screenshot(NULL, "shot.png"); }
void save_render_target_before_window(char**) { save_render_target(&unmade_target, "shot.png"); }

// Render targets bound the wrong way round.
void begin_render_target_twice(char**)
{
    quiet_window();
    RenderTarget* target = create_render_target(8, 8);
    begin_render_target(target);
    begin_render_target(target);
}
void end_render_target_unbound(char**)
{
    quiet_window();
    end_render_target();
}
void present_inside_render_target(char**)
{
    Window window = quiet_window();
    RenderTarget* target = create_render_target(8, 8);
    begin_render_target(target);
    present_render_target(target, window, PRESENT_FIT);
}

// A render-target call (CALL: begin, present, window-to-target or save)
// handed a null target, after the window, so that only the null check can
// stop it.
void render_target_call_null(char** args)
{
    Window window = quiet_window();
    if (strcmp(args[0], "begin") == 0)
        begin_render_target(NULL);
    else if (strcmp(args[0], "present") == 0)
        present_render_target(NULL, window, PRESENT_FIT);
    else if (strcmp(args[0], "window-to-target") == 0)
        window_to_target(NULL, window, PRESENT_FIT, vec2{1.0f, 1.0f});
    else if (strcmp(args[0], "save") == 0)
        save_render_target(NULL, "shot.png");
    fprintf(stderr, "render-target-call-null: unknown call %s\n", args[0]);
    exit(2);
}

// A call that takes a PresentMode (CALL: present or window-to-target) given
// a value outside the enum, with a target made and none bound.
void present_mode_out_of_range(char** args)
{
    Window window = quiet_window();
    RenderTarget* target = create_render_target(8, 8);
    const PresentMode mode = (PresentMode)(PRESENT_FIT + 1);
    if (strcmp(args[0], "present") == 0)
        present_render_target(target, window, mode);
    else if (strcmp(args[0], "window-to-target") == 0)
        window_to_target(target, window, mode, vec2{1.0f, 1.0f});
    fprintf(stderr, "present-mode-out-of-range: unknown call %s\n", args[0]);
    exit(2);
}

// A target's own texture drawn while it is bound, after a quad of another
// texture, so the second texture of the submission is the one refused.
void draw_bound_target_texture(char**)
{
    quiet_window();
    setup_textures();
    RenderTarget* target = create_render_target(8, 8);
    RenderTarget* other = create_render_target(8, 8);
    begin_render_target(target);
    draw_texture(other->texture, vec2{4.0f, 4.0f}, vec2{8.0f, 8.0f}, white);
    draw_texture(target->texture, vec2{4.0f, 4.0f}, vec2{8.0f, 8.0f}, white);
}

// A target of WIDTH x HEIGHT, after the window's lines.
void create_render_target_sized(char** args)
{
    quiet_window();
    create_render_target(atoi(args[0]), atoi(args[1]));
    exit(0);
}

// An atlas of PAGE_SIZE pages and PADDING, after the window's lines.
void create_atlas_sized(char** args)
{
    quiet_window();
    create_atlas(atoi(args[0]), atoi(args[1]));
    exit(0);
}

void create_atlas_before_window(char**) { create_atlas(64, 1); }

// An atlas call (CALL: add-image, add-pixels, set-filter, page-count or
// page) handed a null atlas, after the window.
void atlas_call_null(char** args)
{
    quiet_window();
    const unsigned char texel[4] = {1, 2, 3, 4};
    if (strcmp(args[0], "add-image") == 0)
        atlas_add_image(NULL, "assets/cat.png");
    else if (strcmp(args[0], "add-pixels") == 0)
        atlas_add_pixels(NULL, texel, 1, 1, "texel");
    else if (strcmp(args[0], "set-filter") == 0)
        set_atlas_filter(NULL, TEXTURE_FILTER_NEAREST);
    else if (strcmp(args[0], "page-count") == 0)
        atlas_page_count(NULL);
    else if (strcmp(args[0], "page") == 0)
        atlas_page(NULL, 0);
    fprintf(stderr, "atlas-call-null: unknown call %s\n", args[0]);
    exit(2);
}

// atlas_page of INDEX in an atlas holding one page.
void atlas_page_out_of_range(char** args)
{
    quiet_window();
    Atlas* atlas = NULL;
    capture_stdout([&] {
        atlas = create_atlas(8, 0);
        const unsigned char texel[4] = {1, 2, 3, 4};
        atlas_add_pixels(atlas, texel, 1, 1, "texel");
    });
    atlas_page(atlas, atoi(args[0]));
    exit(0);
}

// save_screenshot of a noisy window to PATH while files may grow to no more
// than 2000 bytes: prints whether it succeeded.
void save_screenshot_file_limit(char** args)
{
    Window window = quiet_window(200, 200);
    capture_stdout([] { setup_quads(); });
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    update_camera(camera, window);
    set_uniform_data(buffer, camera->m);
    unsigned seed = 1;
    for (int y = 0; y < 200; y += 2)
        for (int x = 0; x < 200; x += 2) {
            seed = seed * 1103515245u + 12345u;
            draw_quad(vec2{x + 1.0f, y + 1.0f}, vec2{2, 2},
                      vec4{(seed >> 8 & 255) / 255.0f, (seed >> 16 & 255) / 255.0f,
                           (seed >> 24) / 255.0f, 1.0f});
        }
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit bound = {2000, 2000};
    setrlimit(RLIMIT_FSIZE, &bound);
    printf("saved: %d\n", save_screenshot(window, args[0]) ? 1 : 0);
    exit(0);
}

// An effect from PATH with UNIFORM_SIZE bytes of uniforms and COUNT extra
// textures, in a window with textured quads set up; prints "created" after.
void create_effect_here(char** args)
{
    quiet_window();
    setup_textures();
    create_effect(args[0], strtoull(args[1], NULL, 10), atoi(args[2]));
    printf("created\n");
    exit(0);
}

void set_texture_filter_before_window(char**) { set_texture_filter(1, TEXTURE_FILTER_NEAREST); }

void renderer_draw_before_window(char**) { renderer_draw(1, 6); }

void framebuffer_size_callback_before_window(char**) { framebuffer_size_callback(NULL, 64, 48); }

// A batch of VERTEX_SIZE-byte vertices with room for MAX_VERTICES, made
// textured (its data and flush callback) or not.
RenderBatch* batch_from_args(char** args, bool textured)
{
    const size_t vertex_size = strtoull(args[0], NULL, 10);
    const uint32_t max_vertices = (uint32_t)strtoul(args[1], NULL, 10);
    create_window(64, 48, "scenario");
    RenderBatch* batch = create_batch(vertex_size, max_vertices);
    if (textured) {
        batch->data = calloc(1, sizeof(TextureQuadBatchData));
        batch->flush_callback = texture_flush_callback;
    }
    return batch;
}

// A coloured quad into a batch that cannot take it: VERTEX_SIZE MAX_VERTICES.
void draw_quad_into_batch(char** args)
{
    batch_draw_quad(batch_from_args(args, false), mat4Identity(), white);
}

// A textured quad into a batch that cannot take it: VERTEX_SIZE MAX_VERTICES.
void draw_texture_into_batch(char** args)
{
    batch_draw_texture(batch_from_args(args, true), 1, mat4Identity(), white);
}

// Textured quads into a caller's batch of textured-quad-sized vertices whose
// 8 bytes of data are its own: without the check, the second quad writes
// past that data.
void draw_texture_into_foreign_batch(char**)
{
    create_window(64, 48, "scenario");
    RenderBatch* batch = create_batch(sizeof(TextureQuadVertex), 600);
    batch->data = calloc(1, 8);
    for (int i = 0; i < 4; i++)
        batch_draw_texture(batch, 1, mat4Identity(), white);
}

void draw_texture_into_coloured_batch(char**)
{
    create_window(64, 48, "scenario");
    batch_draw_texture(create_quad_batch(), 1, mat4Identity(), white);
}

// A textured quad with max_textures set to SLOTS after set-up.
void draw_texture_with_slots(char** args)
{
    create_window(64, 48, "scenario");
    setup_textures();
    set_max_textures(atoi(args[0]));
    draw_texture(1, vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
}

// --- batches -----------------------------------------------------------------

// A batch whose CPU vertex array cannot be allocated: VERTEX_SIZE MAX_VERTICES.
void batch_too_large(char** args)
{
    const size_t vertex_size = strtoull(args[0], NULL, 10);
    const uint32_t max_vertices = (uint32_t)strtoul(args[1], NULL, 10);
    quiet_window();
    create_batch(vertex_size, max_vertices);
    exit(0);
}

// --- shaders -----------------------------------------------------------------

// No context: any GL call made before the file is read would crash.
void compile_file_without_context(char**)
{
    compile_shader("shader.vert", GL_VERTEX_SHADER);
    exit(0);
}

void compile_file(char**)
{
    quiet_window();
    compile_shader("shader.vert", GL_VERTEX_SHADER);
    exit(0);
}

// compile-file, telling on standard error whether the text reached the GL.
PFNGLSHADERSOURCEPROC real_shader_source = NULL;

void GLAD_API_PTR watched_shader_source(GLuint shader, GLsizei count, const GLchar* const* strings,
                                        const GLint* lengths)
{
    fprintf(stderr, "glShaderSource called\n");
    real_shader_source(shader, count, strings, lengths);
}

void compile_file_watched(char**)
{
    quiet_window();
    real_shader_source = glad_glShaderSource;
    glad_glShaderSource = watched_shader_source;
    compile_shader("shader.vert", GL_VERTEX_SHADER);
    exit(0);
}

void link_files(char**)
{
    quiet_window();
    // One statement each: argument evaluation order is unspecified.
    uint32_t vertex = compile_shader("link.vert", GL_VERTEX_SHADER);
    uint32_t fragment = compile_shader("link.frag", GL_FRAGMENT_SHADER);
    load_shader_program(vertex, fragment, 0);
    exit(0);
}

void link_nothing(char**)
{
    quiet_window();
    load_shader_program(0);
    exit(0);
}

// --- the file reader and growable arrays -------------------------------------

// Prints "old:" followed by every byte of ./input, as sl_read_file appended it.
void read_file(char**)
{
    sl_string text = {NULL, 0, 0};
    for (const char* c = "old:"; *c != '\0'; c++)
        sl_append(&text, *c);
    sl_read_file("input", &text);
    fwrite(text.data, 1, text.size, stdout);
    exit(0);
}

// The block handed to sl_grow and what the caller still holds for it; the
// exit handler shows that a failed growth left both intact.
char* grow_block = NULL;
size_t grow_capacity = 0;

void report_grow_block() { printf("block: %s, capacity %zu\n", grow_block, grow_capacity); }

// sl_grow of a 16-byte block holding "kept": ELEMENT_SIZE CAPACITY.
void grow_array(char** args)
{
    const size_t elem_size = strtoull(args[0], NULL, 10);
    grow_capacity = strtoull(args[1], NULL, 10);
    grow_block = (char*)malloc(16);
    strcpy(grow_block, "kept");
    atexit(report_grow_block);
    grow_block = (char*)sl_grow(grow_block, &grow_capacity, elem_size);
    exit(0);
}

// Appending to a string whose capacity cannot be doubled any more.
sl_string full_text = {NULL, 0, 0};
char* full_block = NULL;

void report_full_text()
{
    printf("same block: %d, text: %.3s, size %zu, capacity %zu\n", full_text.data == full_block,
           full_text.data, full_text.size, full_text.capacity);
}

void append_past_limit(char**)
{
    full_block = (char*)malloc(4);
    memcpy(full_block, "abc", 4);
    full_text.data = full_block;
    full_text.size = full_text.capacity = SIZE_MAX / 2 + 1;
    atexit(report_full_text);
    sl_append(&full_text, 'x');
    exit(0);
}

// --- textures ----------------------------------------------------------------

// Loads the image at PATH.
void load_image(char** args)
{
    quiet_window();
    load_texture(args[0]);
    exit(0);
}

// Bytes of address space the process has mapped now.
unsigned long long mapped_bytes()
{
    unsigned long long kb = 0;
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "VmSize:", 7) == 0)
            kb = strtoull(line + 7, NULL, 10);
    if (status != NULL)
        fclose(status);
    return kb * 1024;
}

// From now on the process has no more than spare_mb MB of address space to
// spare: a larger allocation fails, however little of it is used.
void limit_address_space(unsigned long long spare_mb)
{
    const rlim_t limit = mapped_bytes() + (rlim_t)spare_mb * 1024 * 1024;
    const struct rlimit bound = {limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) {
        perror("setrlimit");
        exit(2);
    }
}

// Loads the image at PATH with no more than 256 MB of address space to spare.
void load_image_bounded(char** args)
{
    quiet_window();
    limit_address_space(256);
    load_texture(args[0]);
    exit(0);
}

// An atlas of PAGE_SIZE pages whose first page must come from no more than
// HEADROOM_MB MB of address space to spare.
void atlas_page_bounded(char** args)
{
    quiet_window();
    Atlas* atlas = NULL;
    capture_stdout([&] { atlas = create_atlas(atoi(args[0]), 0); });
    limit_address_space(strtoull(args[1], NULL, 10));
    const unsigned char texel[4] = {1, 2, 3, 4};
    atlas_add_pixels(atlas, texel, 1, 1, "texel");
    exit(0);
}

// Loads the image at PATH with HEADROOM_MB of address space to spare (no
// limit for 0), then prints the texture's level-0 size, its first texel and
// the process's peak resident memory.
void load_image_measured(char** args)
{
    quiet_window();
    const unsigned long long headroom_mb = strtoull(args[1], NULL, 10);
    if (headroom_mb > 0)
        limit_address_space(headroom_mb);
    const Texture texture = load_texture(args[0]);
    GLint width = 0;
    GLint height = 0;
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_HEIGHT, &height);
    unsigned char texel[4] = {1, 2, 3, 4};
    glGetTextureSubImage(texture, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, sizeof texel,
                         texel);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("level 0: %dx%d, first texel %d %d %d %d\n", width, height, texel[0], texel[1], texel[2],
           texel[3]);
    printf("peak resident: %ld kB\n", usage.ru_maxrss);
    exit(0);
}

// Draws and measures one string of every code point up to U+10FFFF but the
// surrogates with DejaVu Sans at 16 pixels and its CJK fallback, then prints
// the font's pages and glyphs rasterised and the peak resident memory.
void million_code_points(char**)
{
    quiet_window();
    setup_text();
    Font* font = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
    font_add_fallback(font, "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
    std::string text;
    for (uint32_t cp = 0x20; cp <= 0x10FFFF; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp < 0x80) {
            text += (char)cp;
        } else if (cp < 0x800) {
            text += (char)(0xC0 | cp >> 6);
            text += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += (char)(0xE0 | cp >> 12);
            text += (char)(0x80 | (cp >> 6 & 0x3F));
            text += (char)(0x80 | (cp & 0x3F));
        } else {
            text += (char)(0xF0 | cp >> 18);
            text += (char)(0x80 | (cp >> 12 & 0x3F));
            text += (char)(0x80 | (cp >> 6 & 0x3F));
            text += (char)(0x80 | (cp & 0x3F));
        }
    }
    const vec2 size = measure_text(font, text.c_str());
    draw_text(font, text.c_str(), vec2{0.0f, 0.0f}, vec4{1.0f, 1.0f, 1.0f, 1.0f});
    flush();
    glFinish();
    const FontGlyphStats stats = font_glyph_stats(font);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("width %.0f\n", (double)size.x);
    printf("pages: %d, rasterised: %zu\n", stats.pages, stats.rasterised);
    printf("peak resident: %ld kB\n", usage.ru_maxrss);
    exit(0);
}

// --- view and state calls ----------------------------------------------------

void draw_order_out_of_range(char**) { set_draw_order((DrawOrder)2); }

void blend_mode_out_of_range(char**)
{
    quiet_window();
    set_blend_mode((BlendMode)(BLEND_ALPHA_TARGET + 1));
}

void set_blend_mode_before_window(char**) { set_blend_mode(BLEND_ADDITIVE); }

void use_camera_before_window(char**)
{
    UniformBuffer buffer = {sizeof(CameraMatrices), 0};
    use_camera(create_camera(vec2{0.0f, 0.0f}), nullptr, &buffer);
}

void upload_camera_before_window(char**)
{
    UniformBuffer buffer = {sizeof(CameraMatrices), 0};
    upload_camera(create_camera(vec2{0.0f, 0.0f}), &buffer);
}

// upload_camera of a camera no update has reached.
void upload_camera_never_updated(char**)
{
    quiet_window();
    upload_camera(create_camera(vec2{0.0f, 0.0f}), create_uniform_buffer(sizeof(CameraMatrices)));
}

void upload_camera_small_buffer(char**)
{
    Window window = quiet_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    upload_camera(camera, create_uniform_buffer(64));
}

void use_camera_small_buffer(char**)
{
    Window window = quiet_window();
    use_camera(create_camera(vec2{0.0f, 0.0f}), window, create_uniform_buffer(64));
}

void screen_to_world_perspective(char**)
{
    Window window = quiet_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    camera->projection = CAMERA_PERSPECTIVE;
    screen_to_world(camera, window, vec2{10.0f, 10.0f});
}

// CALL (update, update-size, use, world-to-screen, screen-to-world) of a
// camera whose FIELD (zoom, rotation) is VALUE (as strtof reads it: 0,
// -0, nan, inf, ...).
void camera_out_of_range(char** args)
{
    Window window = quiet_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    const float value = strtof(args[2], NULL);
    if (strcmp(args[1], "zoom") == 0)
        camera->zoom = value;
    else
        camera->rotation = value;
    const std::string call = args[0];
    if (call == "update")
        update_camera(camera, window);
    else if (call == "update-size")
        update_camera_size(camera, 64, 48);
    else if (call == "use")
        use_camera(camera, window, create_uniform_buffer(sizeof(CameraMatrices)));
    else if (call == "world-to-screen")
        world_to_screen(camera, window, vec2{1.0f, 2.0f});
    else
        screen_to_world(camera, window, vec2{1.0f, 2.0f});
    printf("%s returned\n", args[0]);
    exit(0);
}

// The matrices of a camera no update has reached: all zero, drawing nothing.
void upload_never_updated_camera(char**)
{
    quiet_window();
    set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)),
                     create_camera(vec2{0.0f, 0.0f})->m);
}

// Sets up as a program does (window, debug output, every primitive, an
// image, a missing image, a font, one debug report), so that the library
// prints lines of every kind, then creates the file MARKER and either exits
// (MODE "exit") or waits to be killed (MODE "wait").
void print_lines_then(char** args)
{
    create_window(64, 48, "scenario");
    enable_debugging();
    setup_quads();
    setup_textures();
    setup_text();
    load_texture("assets/cat.png");
    load_texture("missing.png");
    load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 7,
                         GL_DEBUG_SEVERITY_HIGH, -1, "the scenario's own report");
    glFinish();
    FILE* marker = fopen(args[0], "w");
    if (marker == NULL || fclose(marker) != 0)
        exit(2);
    if (strcmp(args[1], "exit") == 0)
        exit(0);
    for (;;)
        pause();
}

// Loads the font at PATH at 16 pixels, then prints whether it fell back and
// the process's peak resident memory.
void load_font_measured(char** args)
{
    quiet_window();
    const Font* font = load_font(args[0], 16);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("fallback: %d\n", font->fallback ? 1 : 0);
    printf("peak resident: %ld kB\n", usage.ru_maxrss);
    exit(0);
}

// With a log callback that prints "hook: LINE": a window, then the vertex
// shader at PATH compiled, which ends the process if it fails.
void log_callback(char** args)
{
    set_log_callback([](const char* line, void*) { printf("hook: %s\n", line); }, NULL);
    create_window(64, 48, "scenario");
    compile_shader(args[0], GL_VERTEX_SHADER);
    exit(0);
}

// The textured-quad set-up with whatever shader files ./assets holds.
void setup_textures_here(char**)
{
    quiet_window();
    setup_textures();
    exit(0);
}

// --- clip rectangles ----------------------------------------------------------

// Pushes n clips in whatever area drawing goes into, then prints how many.
void push_clips(int n)
{
    for (int i = 0; i < n; i++)
        push_clip_rect(vec4{(float)i, (float)i, 100.0f, 100.0f});
    printf("pushed %d\n", n);
    fflush(stdout);
}

// One misuse of the clip stack: push-33 (in the window, or in a target
// while the window holds a clip), pop-empty, pop-window-clip-in-target,
// end-target-with-clip, push-nan, push-infinite-width.
void clip_misuse(char** args)
{
    quiet_window();
    RenderTarget* target = NULL;
    capture_stdout([&] { target = create_render_target(16, 16); });
    const std::string misuse = args[0];
    if (misuse == "push-33") {
        push_clips(32);
        push_clip_rect(vec4{0.0f, 0.0f, 1.0f, 1.0f});
    } else if (misuse == "push-33-in-target") {
        push_clips(1);
        begin_render_target(target);
        push_clips(32);
        push_clip_rect(vec4{0.0f, 0.0f, 1.0f, 1.0f});
    } else if (misuse == "pop-empty") {
        pop_clip_rect();
    } else if (misuse == "pop-window-clip-in-target") {
        push_clips(1);
        begin_render_target(target);
        pop_clip_rect();
    } else if (misuse == "end-target-with-clip") {
        begin_render_target(target);
        push_clips(1);
        end_render_target();
    } else if (misuse == "push-nan") {
        push_clip_rect(vec4{0.0f, NAN, 10.0f, 10.0f});
    } else if (misuse == "push-infinite-width") {
        push_clip_rect(vec4{0.0f, 0.0f, INFINITY, 10.0f});
    }
    printf("%s returned\n", args[0]);
    exit(0);
}

struct Scenario {
    const char* name;
    int arg_count;
    void (*run)(char** args);
};

const Scenario scenarios[] = {
    {"window-creation-fails", 0, window_creation_fails},
    {"hold-escape", 0, hold_escape},
    {"window-buffers", 2, window_buffers},
    {"window-buffers-twice", 4, window_buffers_twice},
    {"draw-scene", 3, draw_scene},
    {"draw-quad-before-setup", 0, draw_quad_before_setup},
    {"draw-quad-trans-before-setup", 0, draw_quad_trans_before_setup},
    {"draw-texture-before-setup", 0, draw_texture_before_setup},
    {"draw-texture-trans-before-setup", 0, draw_texture_trans_before_setup},
    {"draw-texture-region-before-setup", 0, draw_texture_region_before_setup},
    {"draw-texture-region-trans-before-setup", 0, draw_texture_region_trans_before_setup},
    {"draw-text-before-setup", 0, draw_text_before_setup},
    {"draw-text-box-before-setup", 0, draw_text_box_before_setup},
    {"draw-text-runs-before-setup", 0, draw_text_runs_before_setup},
    {"text-align-out-of-range", 0, text_align_out_of_range},
    {"text-run-without-text", 0, text_run_without_text},
    {"text-lines-without-room", 0, text_lines_without_room},
    {"draw-shape-before-setup", 1, draw_shape_before_setup},
    {"texture-filter-out-of-range", 0, texture_filter_out_of_range},
    {"update-null-camera", 0, update_null_camera},
    {"load-texture-before-window", 0, load_texture_before_window},
    {"load-texture-from-memory-before-window", 0, load_texture_from_memory_before_window},
    {"setup-quads-before-window", 0, setup_quads_before_window},
    {"setup-textures-before-window", 0, setup_textures_before_window},
    {"setup-text-before-window", 0, setup_text_before_window},
    {"load-font-before-window", 0, load_font_before_window},
    {"load-font-scaled-before-window", 0, load_font_scaled_before_window},
    {"load-font-scaled-at", 1, load_font_scaled_at},
    {"create-batch-before-window", 0, create_batch_before_window},
    {"create-uniform-buffer-before-window", 0, create_uniform_buffer_before_window},
    {"compile-shader-before-window", 0, compile_shader_before_window},
    {"compile-shader-text-before-window", 0, compile_shader_text_before_window},
    {"load-shader-program-before-window", 0, load_shader_program_before_window},
    {"enable-debugging-before-window", 0, enable_debugging_before_window},
    {"create-render-target-before-window", 0, create_render_target_before_window},
    {"begin-render-target-before-window", 0, begin_render_target_before_window},
    {"end-render-target-before-window", 0, end_render_target_before_window},
    {"present-render-target-before-window", 0, present_render_target_before_window},
    {"read-pixels-before-window", 0, read_pixels_before_window},
    {"save-screenshot-before-window", 0, save_screenshot_before_window},
    {"save-render-target-before-window", 0, save_render_target_before_window},
    {"begin-render-target-twice", 0, begin_render_target_twice},
    {"end-render-target-unbound", 0, end_render_target_unbound},
    {"present-inside-render-target", 0, present_inside_render_target},
    {"render-target-call-null", 1, render_target_call_null},
    {"present-mode-out-of-range", 1, present_mode_out_of_range},
    {"draw-bound-target-texture", 0, draw_bound_target_texture},
    {"create-render-target", 2, create_render_target_sized},
    {"create-atlas", 2, create_atlas_sized},
    {"create-atlas-before-window", 0, create_atlas_before_window},
    {"atlas-call-null", 1, atlas_call_null},
    {"atlas-page-out-of-range", 1, atlas_page_out_of_range},
    {"atlas-page-bounded", 2, atlas_page_bounded},
    {"save-screenshot-file-limit", 1, save_screenshot_file_limit},
    {"set-texture-filter-before-window", 0, set_texture_filter_before_window},
    {"renderer-draw-before-window", 0, renderer_draw_before_window},
    {"framebuffer-size-callback-before-window", 0, framebuffer_size_callback_before_window},
    {"draw-quad-into-batch", 2, draw_quad_into_batch},
    {"draw-texture-into-batch", 2, draw_texture_into_batch},
    {"draw-texture-into-coloured-batch", 0, draw_texture_into_coloured_batch},
    {"draw-texture-into-foreign-batch", 0, draw_texture_into_foreign_batch},
    {"draw-texture-with-slots", 1, draw_texture_with_slots},
    {"batch-too-large", 2, batch_too_large},
    {"compile-file-without-context", 0, compile_file_without_context},
    {"compile-file", 0, compile_file},
    {"compile-file-watched", 0, compile_file_watched},
    {"link-files", 0, link_files},
    {"link-nothing", 0, link_nothing},
    {"read-file", 0, read_file},
    {"grow-array", 2, grow_array},
    {"append-past-limit", 0, append_past_limit},
    {"load-image", 1, load_image},
    {"load-image-bounded", 1, load_image_bounded},
    {"load-image-measured", 2, load_image_measured},
    {"setup-textures", 0, setup_textures_here},
    {"create-effect", 3, create_effect_here},
    {"log-callback", 1, log_callback},
    {"draw-order-out-of-range", 0, draw_order_out_of_range},
    {"blend-mode-out-of-range", 0, blend_mode_out_of_range},
    {"set-blend-mode-before-window", 0, set_blend_mode_before_window},
    {"use-camera-before-window", 0, use_camera_before_window},
    {"upload-camera-before-window", 0, upload_camera_before_window},
    {"upload-camera-never-updated", 0, upload_camera_never_updated},
    {"upload-camera-small-buffer", 0, upload_camera_small_buffer},
    {"use-camera-small-buffer", 0, use_camera_small_buffer},
    {"upload-never-updated-camera", 0, upload_never_updated_camera},
    {"screen-to-world-perspective", 0, screen_to_world_perspective},
    {"camera-out-of-range", 3, camera_out_of_range},
    {"print-lines-then", 2, print_lines_then},
    {"load-font-measured", 1, load_font_measured},
    {"million-code-points", 0, million_code_points},
    {"clip-misuse", 1, clip_misuse},
};

} // namespace

int main(int argc, char** argv)
{
    for (const Scenario& s : scenarios) {
        if (argc < 2 || strcmp(argv[1], s.name) != 0)
            continue;
        if (argc - 2 != s.arg_count) {
            fprintf(stderr, "scenario %s: %d argument(s) expected\n", s.name, s.arg_count);
            return 2;
        }
        s.run(argv + 2);
        fprintf(stderr, "scenario %s: returned\n", s.name);
        return 3;
    }
    fprintf(stderr, "scenario: unknown scenario %s\n", argc < 2 ? "(none)" : argv[1]);
    return 2;
}
