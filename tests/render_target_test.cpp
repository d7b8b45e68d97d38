// Render targets: upright pictures, compositing through a transparent
// target, the window's state around them, set-up failures, and
// pixel-perfect presentation in windows of several sizes.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/blend.h>
#include <batch2d/camera.h>
#include <batch2d/quad.h>
#include <batch2d/render_target.h>
#include <batch2d/screenshot.h>
#include <batch2d/shapes.h>
#include "support.h"
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

// Both primitives set up, an orthographic camera on binding 0.
struct Scene {
    Window window = nullptr;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;

    Scene(int width, int height)
    {
        window = test_window(width, height);
        capture_stdout([] {
            setup_quads();
            setup_textures();
        });
        camera = create_camera(vec2{0.0f, 0.0f});
        buffer = create_uniform_buffer(sizeof(CameraMatrices));
    }
    void camera_for_window()
    {
        update_camera(camera, window);
        upload_camera(camera, buffer);
    }
    void camera_for(const RenderTarget* target)
    {
        update_camera_size(camera, target->width, target->height);
        upload_camera(camera, buffer);
    }
};

void clear(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The window's pixels, top row first.
std::vector<Rgba> window_pixels(Window window, int* width = nullptr, int* height = nullptr)
{
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    std::vector<Rgba> pixels((size_t)w * h);
    EXPECT_TRUE(read_pixels(window, (unsigned char*)pixels.data(), pixels.size() * 4));
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return pixels;
}

RenderTarget* quiet_target(int width, int height)
{
    RenderTarget* target = nullptr;
    capture_stdout([&] { target = create_render_target(width, height); });
    return target;
}

Rgba texel(const TextureImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[((size_t)y * image.width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

} // namespace

// An asymmetric picture drawn into a target with the orthographic camera
// lies in the texture top row first, and draw_texture shows it as drawn.
TEST(RenderTarget, PictureDrawnIntoItIsUprightInTheTextureAndOnScreen)
{
    Scene s(800, 600);
    RenderTarget* target = quiet_target(64, 32);
    EXPECT_EQ(texture_size(target->texture).x, 64.0f);
    EXPECT_EQ(texture_size(target->texture).y, 32.0f);
    begin_render_target(target);
    s.camera_for(target);
    clear(0, 0, 0, 1);
    draw_quad(vec2{8, 4}, vec2{16, 8}, vec4{1, 0, 0, 1});                      // top-left
    draw_quad(vec2{56, 4}, vec2{16, 8}, vec4{0, 0, 1, 1});                     // top-right
    draw_triangle(vec2{48, 32}, vec2{64, 32}, vec2{64, 24}, vec4{0, 1, 0, 1}); // bottom-right
    end_render_target();

    const TextureImage image = read_texture(target->texture);
    EXPECT_EQ(texel(image, 2, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(texel(image, 61, 1), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(texel(image, 62, 30), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(texel(image, 2, 30), (Rgba{0, 0, 0, 255}));

    s.camera_for_window();
    clear(0.5f, 0.5f, 0.5f, 1);
    draw_texture(target->texture, vec2{132, 116}, vec2{64, 32}, vec4{1, 1, 1, 1});
    const std::vector<Rgba> screen = window_pixels(s.window);
    auto at = [&](int x, int y) { return screen[(size_t)y * 800 + x]; };
    EXPECT_EQ(at(102, 101), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(161, 101), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(162, 130), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(102, 130), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(99, 99), (Rgba{128, 128, 128, 255}));

    // Regions are in texels from the picture's top row, as in a loaded
    // image: the top-right 16x8 is the blue quad, the bottom-right the
    // green triangle's corner. Linear filtering can be chosen too.
    set_texture_filter(target->texture, TEXTURE_FILTER_LINEAR);
    GLint filter = 0;
    glGetTextureParameteriv(target->texture, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    set_texture_filter(target->texture, TEXTURE_FILTER_NEAREST);
    clear(0.5f, 0.5f, 0.5f, 1);
    draw_texture_region(target->texture, vec4{48, 0, 16, 8}, vec2{408, 304}, vec2{16, 8},
                        vec4{1, 1, 1, 1});
    draw_texture_region(target->texture, vec4{48, 24, 16, 8}, vec2{408, 354}, vec2{16, 8},
                        vec4{1, 1, 1, 1});
    const std::vector<Rgba> regions = window_pixels(s.window);
    EXPECT_EQ(regions[(size_t)304 * 800 + 408], (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(regions[(size_t)357 * 800 + 414], (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(regions[(size_t)351 * 800 + 401], (Rgba{0, 0, 0, 255}));
}

// Translucent layers drawn straight into the window with BLEND_ALPHA, and
// the same layers drawn into a target cleared to transparent, then that
// target drawn over the same background with BLEND_PREMULTIPLIED: the
// pictures agree within 1/255 at every pixel. Into the target either
// premultiplied colours with BLEND_PREMULTIPLIED, or the straight colours
// (a texture with translucent texels among them) with BLEND_ALPHA_TARGET.
TEST(RenderTarget, CompositingThroughATransparentTargetEqualsDrawingDirectly)
{
    Scene s(800, 600);
    RenderTarget* target = quiet_target(800, 600);
    // 4 x 1 texels of falling alpha, straight (not premultiplied) colour.
    const unsigned char texels[16] = {255, 40, 40,  255, 40,  255, 40, 170,
                                      40,  40, 255, 85,  255, 255, 40, 20};
    Texture fade = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &fade);
    glTextureStorage2D(fade, 1, GL_RGBA8, 4, 1);
    glTextureSubImage2D(fade, 0, 0, 0, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    set_texture_filter(fade, TEXTURE_FILTER_NEAREST);
    struct Layer {
        vec4 color;
        int shape;
    } layers[] = {
        {{1.0f, 0.2f, 0.1f, 0.5f}, 0},  {{0.1f, 0.9f, 0.3f, 0.3f}, 1},
        {{0.2f, 0.3f, 1.0f, 0.75f}, 2}, {{1.0f, 1.0f, 0.4f, 0.2f}, 3},
        {{1.0f, 1.0f, 1.0f, 0.8f}, 4},
    };
    struct Case {
        const char* name;
        BlendMode into_target;
        bool premultiply; // the layers' colours; the texture's texels cannot be
    } cases[] = {
        {"premultiplied colours", BLEND_PREMULTIPLIED, true},
        {"straight colours and texels", BLEND_ALPHA_TARGET, false},
    };
    const float background[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The texture only where its texels go in straight.
        auto draw_layers = [&](bool premultiply) {
            for (const Layer& l : layers) {
                vec4 k = l.color;
                if (premultiply)
                    k = vec4{k.x * k.w, k.y * k.w, k.z * k.w, k.w};
                switch (l.shape) {
                case 0: draw_quad(vec2{300, 250}, vec2{400, 300}, k); break;
                case 1: draw_circle(vec2{450, 300}, 180.0f, k); break;
                case 2: draw_ring(vec2{350, 320}, 60.0f, 140.0f, k); break;
                case 3: draw_line(vec2{50, 50}, vec2{750, 550}, 40.0f, k); break;
                default:
                    if (!c.premultiply)
                        draw_texture(fade, vec2{500, 200}, vec2{400, 120}, k);
                    break;
                }
            }
        };

        s.camera_for_window();
        clear(background[0], background[1], background[2], background[3]);
        set_blend_mode(BLEND_ALPHA);
        draw_layers(false);
        flush();
        const std::vector<Rgba> direct = window_pixels(s.window);

        begin_render_target(target);
        s.camera_for(target);
        clear(0, 0, 0, 0);
        set_blend_mode(c.into_target);
        draw_layers(c.premultiply);
        end_render_target();
        s.camera_for_window();
        clear(background[0], background[1], background[2], background[3]);
        set_blend_mode(BLEND_PREMULTIPLIED);
        draw_texture(target->texture, vec2{400, 300}, vec2{800, 600}, vec4{1, 1, 1, 1});
        flush();
        const std::vector<Rgba> composited = window_pixels(s.window);
        set_blend_mode(BLEND_ALPHA);

        int worst = 0;
        size_t differing = 0;
        for (size_t i = 0; i < direct.size(); i++) {
            const int d = std::max({std::abs(direct[i].r - composited[i].r),
                                    std::abs(direct[i].g - composited[i].g),
                                    std::abs(direct[i].b - composited[i].b)});
            worst = std::max(worst, d);
            differing += d != 0;
        }
        EXPECT_LE(worst, 1) << differing << " pixels differ";
        // The layers are there: the centre is far from the background.
        EXPECT_FALSE(near_rgb(direct[300 * 800 + 400], Rgba{51, 102, 153, 255}, 20));
    }
}

// begin sets the target's viewport and upper-left clip origin, end gives
// back the window's viewport and the caller's clip control; a resize in
// between leaves the target's size and pixels alone, and end takes the new
// window size.
TEST(RenderTarget, WindowResizeLeavesTargetsAloneAndEndTakesTheNewViewport)
{
    Scene s(800, 600);
    RenderTarget* target = quiet_target(96, 40);
    auto viewport = [] {
        std::vector<GLint> v(4, -1);
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    };
    auto clip_origin = [] {
        GLint origin = 0;
        glGetIntegerv(GL_CLIP_ORIGIN, &origin);
        return origin;
    };
    begin_render_target(target);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 96, 40}));
    EXPECT_EQ(clip_origin(), GL_UPPER_LEFT);
    s.camera_for(target);
    clear(0, 0, 0, 0);
    draw_quad(vec2{10, 10}, vec2{20, 20}, vec4{1, 1, 0, 1});
    end_render_target();
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 800, 600}));
    EXPECT_EQ(clip_origin(), GL_LOWER_LEFT);
    const TextureImage before = read_texture(target->texture);

    begin_render_target(target);
    glfwSetWindowSize(s.window, 640, 480);
    int w = 0, h = 0;
    for (int i = 0; i < 200 && w != 640; i++) {
        glfwPollEvents();
        glfwGetFramebufferSize(s.window, &w, &h);
        glfwWaitEventsTimeout(0.01);
    }
    ASSERT_EQ(w, 640);
    end_render_target();
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 640, 480}));
    EXPECT_EQ(texture_size(target->texture).x, 96.0f);
    EXPECT_EQ(read_texture(target->texture).pixels, before.pixels);
    EXPECT_EQ(texel(before, 5, 5), (Rgba{255, 255, 0, 255}));
}

// The upper-left origin of a bound target mirrors window coordinates, and
// the GL negates its facing computation with it: with the caller's face
// culling on, a quad is kept or culled in a target as in the window, for
// either face culled.
TEST(RenderTarget, FaceCullingKeepsTheSameTrianglesAsInTheWindow)
{
    Scene s(64, 64);
    RenderTarget* target = quiet_target(16, 16);
    const Rgba red{255, 0, 0, 255};
    std::vector<bool> drawn_in_window;
    glEnable(GL_CULL_FACE);
    for (GLenum culled : {GL_BACK, GL_FRONT}) {
        SCOPED_TRACE(culled == GL_BACK ? "GL_BACK culled" : "GL_FRONT culled");
        glCullFace(culled);
        s.camera_for_window();
        clear(0, 0, 0, 1);
        draw_quad(vec2{32, 32}, vec2{32, 32}, vec4{1, 0, 0, 1});
        flush();
        const bool in_window = window_pixels(s.window)[(size_t)32 * 64 + 32] == red;

        begin_render_target(target);
        s.camera_for(target);
        clear(0, 0, 0, 1);
        draw_quad(vec2{8, 8}, vec2{8, 8}, vec4{1, 0, 0, 1});
        end_render_target();
        const bool in_target = texel(read_texture(target->texture), 8, 8) == red;

        EXPECT_EQ(in_window, in_target);
        drawn_in_window.push_back(in_window);
    }
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Culling took effect: one of the two faces is the quad's front.
    EXPECT_NE(drawn_in_window[0], drawn_in_window[1]);
}

// A resize while a target is bound only records the window's new size: the
// target keeps its viewport, so a 16x16 quad covers 256 texels of a 32x32
// target (not all 1,024), and end_render_target sets the window's viewport
// from the size recorded.
TEST(RenderTarget, ResizeWhileBoundKeepsTheTargetsViewport)
{
    Scene s(800, 600);
    RenderTarget* target = quiet_target(32, 32);
    auto viewport = [] {
        std::vector<GLint> v(4, -1);
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    };
    begin_render_target(target);
    s.camera_for(target);
    clear(0, 0, 0, 0);
    glfwSetWindowSize(s.window, 500, 400);
    int w = 0, h = 0;
    for (int i = 0; i < 200 && w != 500; i++) {
        glfwPollEvents();
        glfwGetFramebufferSize(s.window, &w, &h);
        glfwWaitEventsTimeout(0.01);
    }
    ASSERT_EQ(w, 500);
    glfwPollEvents(); // the resize's events have reached the callbacks
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 32, 32}));
    draw_quad(vec2{16, 16}, vec2{16, 16}, vec4{1, 0, 1, 1});
    end_render_target();
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 500, 400}));

    const TextureImage image = read_texture(target->texture);
    int covered = 0, outside_the_quad = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const bool drawn = texel(image, x, y) == Rgba{255, 0, 255, 255};
            covered += drawn;
            outside_the_quad += drawn && !(x >= 8 && x < 24 && y >= 8 && y < 24);
        }
    EXPECT_EQ(covered, 256);
    EXPECT_EQ(outside_the_quad, 0);
}

// A camera change inside a target through update_camera_size and
// upload_camera leaves the quad drawn before it where its camera put it;
// set_uniform_data alone uploads at once, so the pending quad is drawn
// under the camera uploaded last.
TEST(RenderTarget, QuadDrawnBeforeACameraChangeKeepsItsCameraThroughUploadCamera)
{
    struct Case {
        const char* name;
        bool upload_camera;
        bool first_where_drawn; // else where the second camera puts it
    } cases[] = {
        {"update_camera_size + upload_camera", true, true},
        {"update_camera_size + set_uniform_data", false, false},
    };
    Scene s(800, 600);
    RenderTarget* target = quiet_target(64, 32);
    const Rgba red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, none = {0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin_render_target(target);
        s.camera->position = vec3{0.0f, 0.0f, -3.0f};
        s.camera_for(target);
        clear(0, 0, 0, 0);
        draw_quad(vec2{8, 8}, vec2{8, 8}, vec4{1, 0, 0, 1});
        // The world moves 32 texels to the right.
        s.camera->position = vec3{32.0f, 0.0f, -3.0f};
        update_camera_size(s.camera, target->width, target->height);
        if (c.upload_camera)
            upload_camera(s.camera, s.buffer);
        else
            set_uniform_data(s.buffer, s.camera->m);
        draw_quad(vec2{8, 24}, vec2{8, 8}, vec4{0, 0, 1, 1});
        end_render_target();

        const TextureImage image = read_texture(target->texture);
        EXPECT_EQ(texel(image, 8, 8), c.first_where_drawn ? red : none);
        EXPECT_EQ(texel(image, 40, 8), c.first_where_drawn ? none : red);
        EXPECT_EQ(texel(image, 40, 24), blue);
        EXPECT_EQ(texel(image, 8, 24), none);
    }
    s.camera->position = vec3{0.0f, 0.0f, -3.0f};
}

// Inside a target use_camera, world_to_screen and screen_to_world take the
// target's size: the matrices are update_camera_size's for it, a quad lands
// where world_to_screen says, and outside the target the window's size is
// back.
TEST(RenderTarget, CameraCallsInsideATargetUseTheTargetsSize)
{
    Scene s(800, 600);
    RenderTarget* target = quiet_target(96, 48);
    Camera* camera = create_camera(vec2{-20.0f, 6.0f});
    camera->zoom = 1.5f;
    camera->rotation = 0.4f;
    Camera* expected = create_camera(vec2{-20.0f, 6.0f});
    expected->zoom = camera->zoom;
    expected->rotation = camera->rotation;
    update_camera_size(expected, target->width, target->height);

    const vec2 world = {60.0f, 20.0f};
    begin_render_target(target);
    use_camera(camera, s.window, s.buffer);
    EXPECT_EQ(float_bits(camera->m, 32), float_bits(expected->m, 32));
    const vec2 at = world_to_screen(camera, s.window, world);
    const vec2 back = screen_to_world(camera, s.window, at);
    EXPECT_NEAR(back.x, world.x, 1e-4);
    EXPECT_NEAR(back.y, world.y, 1e-4);
    // The target's centre is the pivot: it shows the world point under it.
    const vec2 centre = world_to_screen(camera, s.window, vec2{48.0f + 20.0f, 24.0f - 6.0f});
    EXPECT_NEAR(centre.x, 48.0f, 1e-4);
    EXPECT_NEAR(centre.y, 24.0f, 1e-4);
    clear(0, 0, 0, 0);
    draw_quad(world, vec2{4, 4}, vec4{0, 1, 0, 1});
    end_render_target();
    ASSERT_TRUE(at.x >= 3 && at.x < 93 && at.y >= 3 && at.y < 45) << at.x << ", " << at.y;
    const TextureImage image = read_texture(target->texture);
    EXPECT_EQ(texel(image, (int)at.x, (int)at.y), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(texel(image, (int)at.x + 6, (int)at.y), (Rgba{0, 0, 0, 0}));

    // The window again: its own centre is the pivot.
    const vec2 window_centre =
        world_to_screen(camera, s.window, vec2{400.0f + 20.0f, 300.0f - 6.0f});
    EXPECT_NEAR(window_centre.x, 400.0f, 1e-4);
    EXPECT_NEAR(window_centre.y, 300.0f, 1e-4);
}

// The set-up line names the framebuffer, size and texture.
TEST(RenderTarget, CreationPrintsOneLine)
{
    test_window();
    RenderTarget* target = nullptr;
    const std::string out = capture_stdout([&] { target = create_render_target(33, 17); });
    EXPECT_EQ(out, "[RenderTarget " + std::to_string(target->framebuffer) +
                       "] Created (33x17, texture " + std::to_string(target->texture) + ")\n");
    const TextureImage image = read_texture(target->texture);
    EXPECT_EQ(image.format, GL_RGBA8);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(33 * 17 * 4, 0));
}

// Sizes the GL cannot hold end the process as set-up failures do.
TEST(RenderTarget, SizesTheGlCannotHoldFailWithOneLineAndStatus255)
{
    test_window();
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    const std::string too_large = std::to_string(max_texture + 1);
    struct Case {
        std::string width, height, line;
    } cases[] = {
        {"0", "10",
         "[RenderTarget] Cannot create a 0x10 target: width and height must be at least 1\n"},
        {"10", "-3",
         "[RenderTarget] Cannot create a 10x-3 target: width and height must be at least 1\n"},
        {too_large, "1",
         "[RenderTarget] Cannot create a " + too_large +
             "x1 target: larger than GL_MAX_TEXTURE_SIZE (" + std::to_string(max_texture) + ")\n"},
        {"1", too_large,
         "[RenderTarget] Cannot create a 1x" + too_large +
             " target: larger than GL_MAX_TEXTURE_SIZE (" + std::to_string(max_texture) + ")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width + "x" + c.height);
        const ProcessResult r =
            run_process({SCENARIO_PATH, "create-render-target", c.width, c.height});
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_EQ(r.out, c.line);
    }
}

// --- presentation ------------------------------------------------------------

namespace
{

constexpr int kTargetWidth = 320;
constexpr int kTargetHeight = 180;

// A colour of its own for every texel, none the bars' colour.
Rgba texel_colour(int x, int y)
{
    return Rgba{(uint8_t)(x & 255), (uint8_t)y, (uint8_t)(200 + 40 * (x >> 8)), 255};
}

const Rgba kBars{64, 128, 191, 255};

struct Presentation {
    int window_width, window_height;
    PresentMode mode;
    int x, top, width, height; // where the picture lands, by hand
};

void PrintTo(const Presentation& p, std::ostream* os)
{
    *os << p.window_width << "x" << p.window_height
        << (p.mode == PRESENT_INTEGER_SCALE ? " integer" : " fit");
}

class Present : public testing::TestWithParam<Presentation>
{
};

} // namespace

// Integer scale: every texel is a whole block of identical pixels, the
// bars are the clear colour, and window_to_target of each pixel's centre
// falls in the texel it shows (checked on a grid of blocks). Fit: the picture fills one side, keeps
// the aspect ratio, and its corners map to the target's.
TEST_P(Present, TargetPlacedPixelPerfectWithBarsOfTheClearColour)
{
    const Presentation p = GetParam();
    Scene s(p.window_width, p.window_height);
    int fb_width = 0, fb_height = 0;
    glfwGetFramebufferSize(s.window, &fb_width, &fb_height);
    ASSERT_EQ(fb_width, p.window_width);
    ASSERT_EQ(fb_height, p.window_height);
    RenderTarget* target = quiet_target(kTargetWidth, kTargetHeight);
    std::vector<Rgba> picture;
    for (int y = 0; y < kTargetHeight; y++)
        for (int x = 0; x < kTargetWidth; x++)
            picture.push_back(texel_colour(x, y));
    glTextureSubImage2D(target->texture, 0, 0, 0, kTargetWidth, kTargetHeight, GL_RGBA,
                        GL_UNSIGNED_BYTE, picture.data());

    glClearColor(kBars.r / 255.0f, kBars.g / 255.0f, kBars.b / 255.0f, 1.0f);
    present_render_target(target, s.window, p.mode);
    const std::vector<Rgba> screen = window_pixels(s.window);

    int wrong_bars = 0, wrong_texels = 0, wrong_mapping = 0;
    for (int y = 0; y < fb_height; y++)
        for (int x = 0; x < fb_width; x++) {
            const Rgba got = screen[(size_t)y * fb_width + x];
            const bool inside = x >= p.x && x < p.x + p.width && y >= p.top && y < p.top + p.height;
            if (!inside) {
                wrong_bars += got != kBars;
                continue;
            }
            if (p.mode != PRESENT_INTEGER_SCALE) {
                wrong_bars += got == kBars;
                continue;
            }
            const int scale = p.width / kTargetWidth;
            const int tx = (x - p.x) / scale;
            const int ty = (y - p.top) / scale;
            wrong_texels += got != texel_colour(tx, ty);
            // Every pixel of every eighth block and of the edge blocks: each
            // mapping asks X for the window's sizes.
            if ((tx % 8 != 0 && tx != kTargetWidth - 1) || (ty % 8 != 0 && ty != kTargetHeight - 1))
                continue;
            const vec2 mapped =
                window_to_target(target, s.window, p.mode, vec2{x + 0.5f, y + 0.5f});
            wrong_mapping += (int)std::floor(mapped.x) != tx || (int)std::floor(mapped.y) != ty;
        }
    EXPECT_EQ(wrong_bars, 0);
    EXPECT_EQ(wrong_texels, 0);
    EXPECT_EQ(wrong_mapping, 0);

    // The picture's corners are the target's corners.
    const vec2 first = window_to_target(target, s.window, p.mode, vec2{(float)p.x, (float)p.top});
    const vec2 last = window_to_target(target, s.window, p.mode,
                                       vec2{(float)(p.x + p.width), (float)(p.top + p.height)});
    EXPECT_NEAR(first.x, 0.0f, 1e-3f);
    EXPECT_NEAR(first.y, 0.0f, 1e-3f);
    EXPECT_NEAR(last.x, (float)kTargetWidth, 1e-3f);
    EXPECT_NEAR(last.y, (float)kTargetHeight, 1e-3f);
    // A point in the bars lies outside the target.
    if (p.x > 0) {
        const vec2 bar = window_to_target(target, s.window, p.mode, vec2{0.5f, 300.5f});
        EXPECT_LT(bar.x, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Present,
    testing::Values(Presentation{1280, 720, PRESENT_INTEGER_SCALE, 0, 0, 1280, 720},
                    Presentation{1366, 768, PRESENT_INTEGER_SCALE, 43, 24, 1280, 720},
                    Presentation{800, 600, PRESENT_INTEGER_SCALE, 80, 120, 640, 360},
                    Presentation{1366, 768, PRESENT_FIT, 0, 0, 1365, 768},
                    Presentation{800, 600, PRESENT_FIT, 0, 75, 800, 450}),
    [](const testing::TestParamInfo<Presentation>& info) {
        return std::to_string(info.param.window_width) + "x" +
               std::to_string(info.param.window_height) +
               (info.param.mode == PRESENT_INTEGER_SCALE ? "Integer" : "Fit");
    });

// Fit of a very flat target in a 200x150 window: its thin side rounds to
// nothing at the scale that fits its long side, so it is shown at least a
// pixel across, and window_to_target maps that pixel finitely onto the
// target. Placements by hand; the largest needs the GL to hold 16384 texels
// a side.
TEST(RenderTarget, FitShowsAVeryFlatTargetAtLeastAPixelAcrossAndMapsItFinitely)
{
    Scene s(200, 150);
    struct Case {
        int width, height;
        int x, top, shown_width, shown_height;
    } cases[] = {
        {1000, 1, 0, 74, 200, 1},
        {1, 1000, 99, 0, 1, 150},
        {16384, 1, 0, 74, 200, 1},
    };
    GLint max_texture = 0, max_renderbuffer = 0, max_framebuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_renderbuffer);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &max_framebuffer);
    const GLint limit = std::min({max_texture, max_renderbuffer, max_framebuffer});
    RecordProperty("largest_target_side", limit);
    const Rgba colour{250, 20, 120, 255};
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(name);
        if (std::max(c.width, c.height) > limit) {
            skipped.push_back(name);
            continue;
        }
        RenderTarget* target = quiet_target(c.width, c.height);
        glClearTexImage(target->texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, &colour);
        glClearColor(kBars.r / 255.0f, kBars.g / 255.0f, kBars.b / 255.0f, 1.0f);
        present_render_target(target, s.window, PRESENT_FIT);
        const std::vector<Rgba> screen = window_pixels(s.window);
        int wrong_bars = 0, wrong_picture = 0;
        for (int y = 0; y < 150; y++)
            for (int x = 0; x < 200; x++) {
                const bool inside =
                    x >= c.x && x < c.x + c.shown_width && y >= c.top && y < c.top + c.shown_height;
                const Rgba got = screen[(size_t)y * 200 + x];
                if (inside)
                    wrong_picture += !near_rgb(got, colour, 1);
                else
                    wrong_bars += got != kBars;
            }
        EXPECT_EQ(wrong_picture, 0);
        EXPECT_EQ(wrong_bars, 0);

        // The shown pixels' corners are the target's; their middle lies
        // inside it; a point in the bars lies outside.
        const vec2 first =
            window_to_target(target, s.window, PRESENT_FIT, vec2{(float)c.x, (float)c.top});
        const vec2 last =
            window_to_target(target, s.window, PRESENT_FIT,
                             vec2{(float)(c.x + c.shown_width), (float)(c.top + c.shown_height)});
        EXPECT_NEAR(first.x, 0.0f, 1e-3f);
        EXPECT_NEAR(first.y, 0.0f, 1e-3f);
        EXPECT_NEAR(last.x, (float)c.width, 1e-3f * c.width);
        EXPECT_NEAR(last.y, (float)c.height, 1e-3f * c.height);
        const vec2 middle =
            window_to_target(target, s.window, PRESENT_FIT,
                             vec2{c.x + c.shown_width / 2.0f, c.top + c.shown_height / 2.0f});
        EXPECT_TRUE(std::isfinite(middle.x) && std::isfinite(middle.y));
        EXPECT_GT(middle.x, 0.0f);
        EXPECT_LT(middle.x, (float)c.width);
        EXPECT_GT(middle.y, 0.0f);
        EXPECT_LT(middle.y, (float)c.height);
        const vec2 bar = window_to_target(target, s.window, PRESENT_FIT, vec2{0.5f, 0.5f});
        EXPECT_TRUE(std::isfinite(bar.x) && std::isfinite(bar.y));
        EXPECT_TRUE(bar.x < 0.0f || bar.y < 0.0f);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "the GL holds " << limit << " texels a side, fewer than " << skipped.front()
                     << " needs";
}
