// Clip rectangles: exactly the clip's pixels drawn in a plain window, on a
// display that doubles the framebuffer, in a render target presented at
// integer scale and after a resize; nesting and the state rule; the
// caller's scissor state; clears and presentation under a clip; boxes of
// world rectangles under a camera; broken preconditions.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/clip.h>
#include <batch2d/quad.h>
#include <batch2d/render_target.h>
#include "support.h"
#include <batch2d/uniform_buffer.h>

namespace
{

const vec4 kFill{1.0f, 0.0f, 1.0f, 1.0f};
const Rgba kFillRgba{255, 0, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

// A rectangle's edges in double, the test's own reading of x, y, w, h.
struct Box {
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Box box_of(vec4 r)
{
    return Box{r.x, r.y, (double)r.x + std::max((double)r.z, 0.0),
               (double)r.y + std::max((double)r.w, 0.0)};
}

Box overlap(Box a, Box b)
{
    return Box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
               std::min(a.y1, b.y1)};
}

// A rectangle's four numbers, for comparing and printing.
std::vector<float> parts(vec4 r) { return {r.x, r.y, r.z, r.w}; }

void clear_black()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Resizes the window and waits until GLFW reports the new size, then polls
// once more so the size callbacks have run.
void resize_window(Window window, int width, int height)
{
    glfwSetWindowSize(window, width, height);
    for (int i = 0; i < 500; i++) {
        glfwPollEvents();
        int w = 0, h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        if (w == width && h == height) {
            glfwPollEvents();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "window never reached " << width << "x" << height;
}

// Counts the pixels of a frame that differ from want(x, y), naming the
// first few.
int count_wrong(const Region& frame, const std::function<Rgba(int, int)>& want)
{
    int wrong = 0;
    for (int y = frame.y; y < frame.y + frame.height; y++)
        for (int x = frame.x; x < frame.x + frame.width; x++) {
            const Rgba got = frame.at(x, y);
            const Rgba w = want(x, y);
            if (got.r == w.r && got.g == w.g && got.b == w.b)
                continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << rgba_text(got) << ", want "
                              << rgba_text(w);
        }
    return wrong;
}

// The test window (800 x 600) with coloured quads set up and a camera on
// binding 0 for the drawing area, over black.
class Clip : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        capture_stdout([] { setup_quads(); });
        camera = create_camera(vec2{0.0f, 0.0f});
        buffer = create_uniform_buffer(sizeof(CameraMatrices));
        use_camera(camera, window, buffer);
        clear_black();
    }

    // A quad over the whole drawing area of width x height units, and more.
    void fill(vec2 area, vec4 colour = kFill)
    {
        draw_quad(vec2{area.x * 0.5f, area.y * 0.5f}, vec2{area.x * 2.0f, area.y * 2.0f}, colour);
    }

    RenderTarget* target(int width, int height)
    {
        RenderTarget* t = nullptr;
        capture_stdout([&] { t = create_render_target(width, height); });
        return t;
    }

    Window window = nullptr;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
};

} // namespace

// One table over the places clips go wrong: each rectangle, in each
// drawing area, is pushed, the whole area filled under it, and the frame
// read back: a pixel is drawn exactly when its centre lies in the clip
// (left <= centre < right), in the area's own units.
TEST_F(Clip, ExactlyTheClipsPixelsAreDrawnInEveryDrawingArea)
{
    struct Rect {
        const char* name;
        vec4 (*rect)(vec2 area); // from the drawing area's size in its units
    };
    const Rect rects[] = {
        {"whole units",
         [](vec2) {
             return vec4{10.0f, 20.0f, 60.0f, 30.0f};
         }},
        {"fractional edges",
         [](vec2) {
             return vec4{10.25f, 20.75f, 40.5f, 29.25f};
         }},
        {"edges on half units",
         [](vec2) {
             return vec4{3.5f, 7.5f, 20.0f, 10.5f};
         }},
        {"thinner than a pixel",
         [](vec2) {
             return vec4{30.4f, 5.0f, 0.3f, 40.0f};
         }},
        {"out past the left and bottom",
         [](vec2 a) {
             return vec4{-15.0f, a.y - 20.0f, 50.0f, 60.0f};
         }},
        {"out past the right and top",
         [](vec2 a) {
             return vec4{a.x - 30.5f, -10.0f, 100.0f, 40.0f};
         }},
        {"the whole area",
         [](vec2 a) {
             return vec4{0.0f, 0.0f, a.x, a.y};
         }},
        {"empty",
         [](vec2) {
             return vec4{30.0f, 30.0f, 0.0f, 10.0f};
         }},
        {"negative width",
         [](vec2) {
             return vec4{30.0f, 30.0f, -10.0f, 10.0f};
         }},
        {"wholly outside",
         [](vec2 a) {
             return vec4{a.x + 5.0f, 10.0f, 20.0f, 20.0f};
         }},
    };

    // Each area pushes the rectangle, fills under it, pops, and hands back
    // the frame with the expected colour at each pixel.
    struct Area {
        const char* name;
        std::function<int(vec4 (*)(vec2))> run; // the count of wrong pixels
    };
    auto expected = [](Box clip, double ratio) {
        return [=](int x, int y) {
            return clip.holds((x + 0.5) / ratio, (y + 0.5) / ratio) ? kFillRgba : kBlack;
        };
    };
    auto check_current = [](vec4 rect, vec2 area) {
        const Box want = overlap(box_of(rect), Box{0.0, 0.0, area.x, area.y});
        const vec4 got = current_clip_rect();
        if (want.x1 > want.x0 && want.y1 > want.y0) {
            EXPECT_EQ(got.x, (float)want.x0);
            EXPECT_EQ(got.y, (float)want.y0);
            EXPECT_EQ(got.z, (float)(want.x1 - want.x0));
            EXPECT_EQ(got.w, (float)(want.y1 - want.y0));
        } else {
            EXPECT_EQ(got.z, 0.0f);
            EXPECT_EQ(got.w, 0.0f);
        }
    };
    const Area areas[] = {
        {"window at scale 1",
         [&](vec4 (*make)(vec2)) {
             const vec2 area{800.0f, 600.0f};
             const vec4 rect = make(area);
             clear_black();
             push_clip_rect(rect);
             check_current(rect, area);
             fill(area);
             pop_clip_rect();
             flush();
             return count_wrong(read_region(0, 0, 800, 600), expected(box_of(rect), 1.0));
         }},
        {"window of 400x300 units on a framebuffer of 800x600",
         [&](vec4 (*make)(vec2)) {
             window_size_callback(window, 400, 300);
             use_camera(camera, window, buffer);
             const vec2 area{400.0f, 300.0f};
             const vec4 rect = make(area);
             clear_black();
             push_clip_rect(rect);
             check_current(rect, area);
             fill(area);
             pop_clip_rect();
             flush();
             window_size_callback(window, 800, 600);
             use_camera(camera, window, buffer);
             return count_wrong(read_region(0, 0, 800, 600), expected(box_of(rect), 2.0));
         }},
        {"target of 150x100 presented at scale 5",
         [&](vec4 (*make)(vec2)) {
             RenderTarget* t = target(150, 100);
             const vec2 area{150.0f, 100.0f};
             const vec4 rect = make(area);
             begin_render_target(t);
             use_camera(camera, window, buffer);
             clear_black();
             push_clip_rect(rect);
             check_current(rect, area);
             fill(area);
             pop_clip_rect();
             end_render_target();
             use_camera(camera, window, buffer);
             glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
             present_render_target(t, window, PRESENT_INTEGER_SCALE);
             // 750 x 500 at 25, 50: each texel a 5 x 5 block.
             const Box clip = box_of(rect);
             return count_wrong(read_region(0, 0, 800, 600), [&](int x, int y) {
                 if (x < 25 || x >= 775 || y < 50 || y >= 550)
                     return kBlack;
                 const int tx = (x - 25) / 5, ty = (y - 50) / 5;
                 return clip.holds(tx + 0.5, ty + 0.5) ? kFillRgba : kBlack;
             });
         }},
        {"window resized from 800x600 to 640x480 after the push",
         [&](vec4 (*make)(vec2)) {
             const vec2 area{640.0f, 480.0f};
             const vec4 rect = make(area);
             clear_black();
             push_clip_rect(rect);
             resize_window(window, 640, 480);
             use_camera(camera, window, buffer);
             check_current(rect, area);
             fill(area);
             pop_clip_rect();
             flush();
             const int wrong =
                 count_wrong(read_region(0, 0, 640, 480, 480), expected(box_of(rect), 1.0));
             resize_window(window, 800, 600);
             use_camera(camera, window, buffer);
             return wrong;
         }},
    };
    for (const Area& area : areas)
        for (const Rect& r : rects) {
            SCOPED_TRACE(std::string(area.name) + ", " + r.name);
            EXPECT_EQ(area.run(r.rect), 0);
        }
}

// Clips nest by intersection and apply from the call on: what was drawn
// before a push or pop keeps the clip it was drawn under.
TEST_F(Clip, NestedClipsIntersectAndPendingGeometryKeepsItsClip)
{
    const vec2 area{800.0f, 600.0f};
    const vec4 a{100.0f, 100.0f, 300.0f, 200.0f};
    const vec4 b{300.0f, 150.0f, 300.0f, 100.0f}; // its right half outside a
    const vec4 apart{500.0f, 400.0f, 50.0f, 50.0f};
    const vec4 colour_a{1.0f, 0.0f, 0.0f, 1.0f};
    const vec4 colour_b{0.0f, 1.0f, 0.0f, 1.0f};
    const vec4 colour_after{0.0f, 0.0f, 1.0f, 1.0f};
    const vec4 colour_unclipped{1.0f, 1.0f, 0.0f, 1.0f};

    EXPECT_EQ(parts(current_clip_rect()), parts(vec4{0.0f, 0.0f, 800.0f, 600.0f}));
    push_clip_rect(a);
    fill(area, colour_a); // pending at the next push
    push_clip_rect(b);
    EXPECT_EQ(parts(current_clip_rect()), parts(vec4{300.0f, 150.0f, 100.0f, 100.0f}));
    fill(area, colour_b);
    push_clip_rect(apart); // disjoint from a and b: nothing
    EXPECT_EQ(current_clip_rect().z, 0.0f);
    EXPECT_EQ(current_clip_rect().w, 0.0f);
    fill(area, vec4{1.0f, 1.0f, 1.0f, 1.0f});
    pop_clip_rect();
    pop_clip_rect();
    EXPECT_EQ(parts(current_clip_rect()), parts(a));
    // a again: over a's left part only, pending at the next pop.
    draw_quad(vec2{150.0f, 200.0f}, vec2{100.0f, 400.0f}, colour_after);
    pop_clip_rect();
    EXPECT_EQ(parts(current_clip_rect()), parts(vec4{0.0f, 0.0f, 800.0f, 600.0f}));
    draw_quad(vec2{700.0f, 550.0f}, vec2{40.0f, 40.0f}, colour_unclipped);
    flush();

    const Box in_a = box_of(a), in_ab = overlap(box_of(a), box_of(b));
    auto rgba = [](vec4 c) {
        return Rgba{(uint8_t)(c.x * 255), (uint8_t)(c.y * 255), (uint8_t)(c.z * 255), 255};
    };
    EXPECT_EQ(count_wrong(read_region(0, 0, 800, 600),
                          [&](int x, int y) {
                              const double cx = x + 0.5, cy = y + 0.5;
                              if (cx >= 680 && cx < 720 && cy >= 530 && cy < 570)
                                  return rgba(colour_unclipped);
                              if (in_a.holds(cx, cy) && cx < 200 && cy < 400)
                                  return rgba(colour_after);
                              if (in_ab.holds(cx, cy))
                                  return rgba(colour_b);
                              if (in_a.holds(cx, cy))
                                  return rgba(colour_a);
                              return kBlack;
                          }),
              0);
}

// A render target has a stack of its own: it starts with no clip whatever
// the window's, and the window's clip holds again after it.
TEST_F(Clip, ARenderTargetHasItsOwnStackAndTheWindowsComesBack)
{
    RenderTarget* t = target(64, 32);
    const vec4 window_clip{200.0f, 100.0f, 100.0f, 50.0f};
    push_clip_rect(window_clip);
    begin_render_target(t);
    EXPECT_EQ(parts(current_clip_rect()), parts(vec4{0.0f, 0.0f, 64.0f, 32.0f}));
    use_camera(camera, window, buffer);
    clear_black();
    fill(vec2{64.0f, 32.0f}); // all of the target
    push_clip_rect(vec4{8.0f, 4.0f, 16.0f, 8.0f});
    EXPECT_EQ(parts(current_clip_rect()), parts(vec4{8.0f, 4.0f, 16.0f, 8.0f}));
    fill(vec2{64.0f, 32.0f}, vec4{0.0f, 1.0f, 0.0f, 1.0f});
    pop_clip_rect();
    end_render_target();
    EXPECT_EQ(parts(current_clip_rect()), parts(window_clip));
    use_camera(camera, window, buffer);
    fill(vec2{800.0f, 600.0f});
    pop_clip_rect();
    flush();

    const TextureImage image = read_texture(t->texture);
    int wrong_texels = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            const uint8_t* p = &image.pixels[((size_t)y * 64 + x) * 4];
            const bool inner = x >= 8 && x < 24 && y >= 4 && y < 12;
            const Rgba want = inner ? Rgba{0, 255, 0, 255} : kFillRgba;
            wrong_texels += Rgba{p[0], p[1], p[2], p[3]} != want;
        }
    EXPECT_EQ(wrong_texels, 0);
    EXPECT_EQ(count_wrong(read_region(0, 0, 800, 600),
                          [&](int x, int y) {
                              return box_of(window_clip).holds(x + 0.5, y + 0.5) ? kFillRgba
                                                                                 : kBlack;
                          }),
              0);
}

// The scissor state the caller had is the library's only between the first
// push and the last pop: before and after, the caller's test and box, and
// with no clip pushed its own scissor limits the library's drawing.
TEST_F(Clip, TheCallersScissorStateIsPutBackAndLeftAloneWithoutAClip)
{
    struct Case {
        const char* name;
        bool enabled;
        GLint box[4]; // GL's: from the bottom-left
        bool in_target;
    };
    const Case cases[] = {
        {"test off", false, {1, 2, 3, 4}, false},
        {"test on", true, {100, 200, 300, 100}, false},
        {"test on, in a target", true, {5, 6, 20, 10}, true},
        {"test off, in a target", false, {7, 8, 9, 10}, true},
    };
    RenderTarget* t = target(64, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.in_target)
            begin_render_target(t);
        glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
        if (c.enabled)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        push_clip_rect(vec4{10.0f, 10.0f, 20.0f, 20.0f});
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        push_clip_rect(vec4{15.0f, 15.0f, 20.0f, 20.0f});
        pop_clip_rect();
        pop_clip_rect();
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.enabled ? GL_TRUE : GL_FALSE);
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(std::vector<GLint>(box, box + 4), std::vector<GLint>(c.box, c.box + 4));
        if (c.in_target)
            end_render_target();
    }
    glDisable(GL_SCISSOR_TEST);

    // The caller's scissor on, no clip: the fill stays inside the caller's
    // box (rows 500 to 550 from the bottom: 50 to 100 from the top).
    glScissor(100, 500, 200, 50);
    glEnable(GL_SCISSOR_TEST);
    fill(vec2{800.0f, 600.0f});
    flush();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(count_wrong(read_region(0, 0, 800, 600),
                          [](int x, int y) {
                              return x >= 100 && x < 300 && y >= 50 && y < 100 ? kFillRgba : kBlack;
                          }),
              0);

    // Clips in the window while the caller's test is on, then a target:
    // inside the target the caller's box is in force again, not the clip.
    glScissor(0, 0, 16, 8);
    glEnable(GL_SCISSOR_TEST);
    push_clip_rect(vec4{300.0f, 300.0f, 10.0f, 10.0f});
    begin_render_target(t);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 16, 8}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    end_render_target();
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{300, 290, 10, 10}));
    pop_clip_rect();
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 16, 8}));
    glDisable(GL_SCISSOR_TEST);
}

// The GL's scissor limits clears and copies: under a clip glClear and
// present_render_target reach only the clip's pixels.
TEST_F(Clip, ClearsAndPresentationStayInsideTheClip)
{
    const vec4 clip{120.0f, 80.0f, 200.0f, 150.0f};
    push_clip_rect(clip);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pop_clip_rect();
    EXPECT_EQ(
        count_wrong(read_region(0, 0, 800, 600),
                    [&](int x, int y) {
                        return box_of(clip).holds(x + 0.5, y + 0.5) ? Rgba{0, 255, 0, 255} : kBlack;
                    }),
        0);

    // A target all magenta, presented at scale 5 (750 x 500 at 25, 50) with
    // a clear colour of blue, under a clip that straddles its left edge.
    clear_black();
    RenderTarget* t = target(150, 100);
    begin_render_target(t);
    use_camera(camera, window, buffer);
    fill(vec2{150.0f, 100.0f});
    end_render_target();
    const vec4 straddling{10.0f, 200.0f, 100.0f, 50.0f};
    push_clip_rect(straddling);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    present_render_target(t, window, PRESENT_INTEGER_SCALE);
    pop_clip_rect();
    EXPECT_EQ(count_wrong(read_region(0, 0, 800, 600),
                          [&](int x, int y) {
                              if (!box_of(straddling).holds(x + 0.5, y + 0.5))
                                  return kBlack;
                              return x >= 25 ? kFillRgba : Rgba{0, 0, 255, 255};
                          }),
              0);
}

// The box of a world rectangle under the camera: where the orthographic
// view puts it, c + zoom * R(rotation) * (w + position - c), and around it
// when turned.
TEST_F(Clip, WorldRectToScreenIsTheBoxAroundTheRectangleTheCameraShows)
{
    struct Case {
        const char* name;
        vec2 position;
        float zoom, rotation;
        vec4 world;
    };
    const float pi = 3.14159265358979323846f;
    const Case cases[] = {
        {"plain", {0.0f, 0.0f}, 1.0f, 0.0f, {10.0f, 20.0f, 30.0f, 40.0f}},
        {"moved", {-100.0f, 50.5f}, 1.0f, 0.0f, {110.0f, 20.0f, 30.0f, 40.0f}},
        {"zoomed in", {20.0f, -10.0f}, 2.0f, 0.0f, {300.0f, 250.0f, 64.0f, 32.0f}},
        {"zoomed out", {0.0f, 0.0f}, 0.5f, 0.0f, {-100.0f, -50.0f, 200.0f, 80.0f}},
        {"quarter turn", {0.0f, 0.0f}, 1.0f, pi / 2, {350.0f, 250.0f, 100.0f, 20.0f}},
        {"eighth turn, zoomed", {40.0f, 0.0f}, 1.5f, pi / 4, {300.0f, 280.0f, 60.0f, 30.0f}},
        {"negative size", {0.0f, 0.0f}, 1.0f, 0.0f, {50.0f, 60.0f, -20.0f, -10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* cam = create_camera(c.position);
        cam->zoom = c.zoom;
        cam->rotation = c.rotation;
        const vec4 got = world_rect_to_screen(cam, window, c.world);
        // The centre mapped, and the turned half sizes projected on the axes.
        const double cx = 400.0, cy = 300.0;
        const double wx = c.world.x + c.world.z / 2.0, wy = c.world.y + c.world.w / 2.0;
        const double co = std::cos((double)c.rotation), si = std::sin((double)c.rotation);
        const double dx = (wx + c.position.x - cx) * c.zoom, dy = (wy + c.position.y - cy) * c.zoom;
        const double mx = cx + co * dx - si * dy, my = cy + si * dx + co * dy;
        const double hw = std::fabs(c.world.z) / 2.0 * c.zoom,
                     hh = std::fabs(c.world.w) / 2.0 * c.zoom;
        const double ex = std::fabs(co) * hw + std::fabs(si) * hh;
        const double ey = std::fabs(si) * hw + std::fabs(co) * hh;
        EXPECT_NEAR(got.x, mx - ex, 1e-3);
        EXPECT_NEAR(got.y, my - ey, 1e-3);
        EXPECT_NEAR(got.z, 2.0 * ex, 1e-3);
        EXPECT_NEAR(got.w, 2.0 * ey, 1e-3);
    }

    // A clip that follows a zoomed camera: filling the screen under it
    // draws exactly where a quad of the world rectangle lands.
    camera->zoom = 2.0f;
    camera->position = vec3{-50.0f, -25.0f, -3.0f};
    use_camera(camera, window, buffer);
    const vec4 world{300.0f, 250.0f, 40.0f, 30.0f};
    push_clip_rect(world_rect_to_screen(camera, window, world));
    draw_quad(vec2{0.0f, 0.0f}, vec2{4000.0f, 4000.0f}, kFill);
    pop_clip_rect();
    flush();
    // Screen x = 400 + 2 (x - 50 - 400): the rectangle spans 100..180 by
    // 150..210.
    EXPECT_EQ(count_wrong(read_region(0, 0, 800, 600),
                          [](int x, int y) {
                              return x >= 100 && x < 180 && y >= 150 && y < 210 ? kFillRgba
                                                                                : kBlack;
                          }),
              0);

    // Inside a target, the target's texels and centre.
    RenderTarget* t = target(200, 100);
    begin_render_target(t);
    Camera* plain = create_camera(vec2{5.0f, 0.0f});
    plain->zoom = 2.0f;
    const vec4 in_target = world_rect_to_screen(plain, window, vec4{95.0f, 45.0f, 10.0f, 10.0f});
    end_render_target();
    EXPECT_EQ(parts(in_target), parts(vec4{100.0f, 40.0f, 20.0f, 20.0f}));
}

// Broken preconditions end the process on an assertion with a hint; what
// came before them was accepted.
TEST(ClipAssertion, BrokenPreconditionsAbortWithTheirHint)
{
    const std::string full = "s->depth < CLIP_STACK_DEPTH && \"clip stack full (CLIP_STACK_DEPTH), "
                             "is a pop_clip_rect() missing?\"";
    const std::string empty =
        "s->depth > 0 && \"clip stack empty, pop_clip_rect() without push_clip_rect()\"";
    const std::string finite = "std::isfinite(rect.x) && std::isfinite(rect.y) && "
                               "std::isfinite(rect.z) && std::isfinite(rect.w) && \"clip rect "
                               "must be finite\"";
    struct Case {
        const char* misuse;
        std::string expression;
        const char* function;
        const char* out; // what the scenario printed before
    };
    const Case cases[] = {
        {"push-33", full, "push_clip_rect", "pushed 32\n"},
        {"push-33-in-target", full, "push_clip_rect", "pushed 1\npushed 32\n"},
        {"pop-empty", empty, "pop_clip_rect", ""},
        {"pop-window-clip-in-target", empty, "pop_clip_rect", "pushed 1\n"},
        {"end-target-with-clip",
         "target_clips.depth == 0 && \"clip rects pushed in the render target, "
         "pop_clip_rect() before end_render_target()\"",
         "follow_target_binding", "pushed 1\n"},
        {"push-nan", finite, "push_clip_rect", ""},
        {"push-infinite-width", finite, "push_clip_rect", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.misuse);
        ProcessResult r = run_process({SCENARIO_PATH, "clip-misuse", c.misuse});
        expect_assertion_failure(r, c.expression, c.function);
        EXPECT_EQ(r.out, c.out);
    }
}
