// The camera's matrices, from the window size, in the uniform block's layout;
// use_camera applying from the call on.
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/quad.h>
#include "support.h"
#include "support_view.h"
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

// Stands in for GLFW's framebuffer query so a test can make the framebuffer
// differ from the window, as on a scaled display; otherwise passes through.
static int fake_framebuffer_width = 0;
static int fake_framebuffer_height = 0;

extern "C" void glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height)
{
    if (fake_framebuffer_width > 0) {
        *width = fake_framebuffer_width;
        *height = fake_framebuffer_height;
        return;
    }
    using Fn = void (*)(GLFWwindow*, int*, int*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glfwGetFramebufferSize"));
    real(window, width, height);
}

namespace
{

// Resizes the window and waits until GLFW reports the new size, then polls
// once more: the event of the resize came in before the query's answer, and
// that poll hands it to the size callbacks whose sizes the camera reads.
void resize_window(Window window, int width, int height)
{
    glfwSetWindowSize(window, width, height);
    for (int i = 0; i < 500; i++) {
        glfwPollEvents();
        int w = 0;
        int h = 0;
        glfwGetWindowSize(window, &w, &h);
        if (w == width && h == height) {
            glfwPollEvents();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "window never reached " << width << "x" << height;
}

// Top-left entry of the 45 degree perspective for a width / height aspect:
// 0.2 / (2r) with r = t * aspect, 2r rounded to single precision.
float perspective_x_scale(int width, int height)
{
    const double t = (double)0.1f * std::tan((double)(3.14159265358979323846f / 4.0f) * 0.5);
    const double r = t * ((double)width / (double)height);
    return 0.2f / (float)(r + r);
}

} // namespace

TEST(Camera, NewCameraSitsAtZMinus3WithOrthographicProjectionAndZeroMatrices)
{
    const vec2 positions[] = {{0.0f, 0.0f}, {12.5f, -7.25f}};
    for (const vec2& p : positions) {
        Camera* camera = create_camera(p);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->position.x, p.x);
        EXPECT_EQ(camera->position.y, p.y);
        EXPECT_EQ(camera->position.z, -3.0f);
        EXPECT_EQ(camera->projection, CAMERA_ORTHOGRAPHIC);
        EXPECT_EQ(CAMERA_ORTHOGRAPHIC, 0);
        EXPECT_EQ(CAMERA_PERSPECTIVE, 1);
        ASSERT_NE(camera->m, nullptr);
        EXPECT_EQ(float_bits(camera->m, 32), std::vector<uint32_t>(32, 0u));
    }
}

TEST(Camera, OrthographicUpdateOn800x600GivesExactColumnMajorMatrices)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    EXPECT_EQ(float_bits(&camera->m->view, 16), float_bits(kCameraView));
    EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(kCameraOrtho800x600));

    // The view translates by the position itself, in the last column.
    camera->position = vec3{30.0f, -20.5f, -7.0f};
    update_camera(camera, window);
    std::vector<float> moved = kCameraView;
    moved[12] = 30.0f;
    moved[13] = -20.5f;
    moved[14] = -7.0f;
    EXPECT_EQ(float_bits(&camera->m->view, 16), float_bits(moved));
    EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(kCameraOrtho800x600));
}

TEST(Camera, PerspectiveUpdateGivesExactColumnMajorMatrices)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    camera->projection = CAMERA_PERSPECTIVE;

    // The stored floats for a square window.
    const std::vector<float> square = {2.4142134f, 0,          0,  0, 0, 2.4142134f,  0, 0, 0,
                                       0,          -1.002002f, -1, 0, 0, -0.2002002f, 0};
    // Only the top-left entry depends on the aspect, which is taken in double
    // precision (302 / 300 in single precision would round it differently).
    const int sizes[][2] = {{800, 600}, {600, 600}, {302, 300}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        resize_window(window, size[0], size[1]);
        update_camera(camera, window);
        EXPECT_EQ(float_bits(&camera->m->view, 16), float_bits(kCameraView));
        std::vector<float> expected = square;
        expected[0] = perspective_x_scale(size[0], size[1]);
        EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(expected));
        if (size[0] == size[1]) {
            EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(square));
        }
        if (size[0] == 800) {
            EXPECT_FLOAT_EQ(expected[0], 1.8106600f);
        }
    }
    // The single-precision formulas behind the depth entries.
    EXPECT_EQ(float_bits({-(100.0f + 0.1f) / (float)(100.0 - (double)0.1f)}),
              float_bits({-1.002002f}));
    EXPECT_EQ(float_bits({-(100.0f * 0.1f * 2.0f) / (float)(100.0 - (double)0.1f)}),
              float_bits({-0.2002002f}));
}

TEST(Camera, OrthographicFollowsTheWindowSizeAfterAResize)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    resize_window(window, 640, 400);
    update_camera(camera, window);
    const std::vector<float> expected = {
        2.0f / 640.0f, 0, 0, 0, 0, 2.0f / -400.0f, 0, 0, 0, 0, -0.002f, 0, -1, 1, -1, 1};
    EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(expected));
}

// The camera reads the size the window-size callback recorded, not the
// window system's: a size handed to the callback alone is the one mapped.
TEST(Camera, ReadsTheSizeTheWindowSizeCallbackRecorded)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    const int sizes[][2] = {{640, 400}, {1000, 250}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        window_size_callback(window, size[0], size[1]);
        camera->zoom = 1.0f;
        update_camera(camera, window);
        std::vector<float> expected = kCameraOrtho800x600;
        expected[0] = 2.0f / (float)size[0];
        expected[5] = 2.0f / -(float)size[1];
        EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(expected));
        // The zoom pivots about that size's centre.
        camera->zoom = 2.0f;
        const vec2 centre = {(float)size[0] * 0.5f, (float)size[1] * 0.5f};
        const vec2 s = world_to_screen(camera, window, centre);
        EXPECT_EQ(s.x, centre.x);
        EXPECT_EQ(s.y, centre.y);
        const vec2 w = screen_to_world(camera, window, vec2{0.0f, 0.0f});
        EXPECT_EQ(w.x, centre.x * 0.5f);
        EXPECT_EQ(w.y, centre.y * 0.5f);
    }
    int real_width = 0, real_height = 0;
    glfwGetWindowSize(window, &real_width, &real_height);
    EXPECT_EQ(real_width, 800); // the window itself never changed
}

TEST(Camera, UsesTheWindowSizeNotTheFramebufferSize)
{
    // A framebuffer of another size and aspect than the 800x600 window, from
    // its creation on, as the library records it.
    fake_framebuffer_width = 1000;
    fake_framebuffer_height = 500;
    Window window = test_window();
    int fb_w = 0;
    int fb_h = 0;
    glfwGetFramebufferSize(window, &fb_w, &fb_h);
    ASSERT_EQ(fb_w, 1000); // the stand-in is in effect

    Camera* ortho = create_camera(vec2{0.0f, 0.0f});
    update_camera(ortho, window);
    Camera* perspective = create_camera(vec2{0.0f, 0.0f});
    perspective->projection = CAMERA_PERSPECTIVE;
    update_camera(perspective, window);
    fake_framebuffer_width = 0;

    EXPECT_EQ(float_bits(&ortho->m->projection, 16), float_bits(kCameraOrtho800x600));
    const float* p = reinterpret_cast<const float*>(&perspective->m->projection);
    EXPECT_EQ(float_bits(&p[0], 1), float_bits({perspective_x_scale(800, 600)}));
}

TEST(Camera, UnknownProjectionUpdatesOnlyTheView)
{
    Window window = test_window();
    // Never computed: stays all zero.
    Camera* fresh = create_camera(vec2{0.0f, 0.0f});
    fresh->projection = (CAMERA_PROJECTION)2;
    update_camera(fresh, window);
    EXPECT_EQ(float_bits(&fresh->m->view, 16), float_bits(kCameraView));
    EXPECT_EQ(float_bits(&fresh->m->projection, 16), std::vector<uint32_t>(16, 0u));

    // Computed once: kept as it was while the view moves on.
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    camera->projection = (CAMERA_PROJECTION)2;
    camera->position = vec3{5.0f, 6.0f, 7.0f};
    resize_window(window, 500, 500);
    update_camera(camera, window);
    EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(kCameraOrtho800x600));
    std::vector<float> moved = kCameraView;
    moved[12] = 5.0f;
    moved[13] = 6.0f;
    moved[14] = 7.0f;
    EXPECT_EQ(float_bits(&camera->m->view, 16), float_bits(moved));
}

TEST(Camera, NullCameraAbortsOnTheAssertion)
{
    ProcessResult r = run_process({SCENARIO_PATH, "update-null-camera"});
    expect_assertion_failure(r, "camera != NULL", "update_camera");
}

// --- zoom, rotation and the mapping between screen and world -------------------

namespace
{

// Where the uploaded matrices put a world point at z = 0, in window
// coordinates: projection * view, then the viewport of a window_w x window_h
// window with y down.
vec2 through_matrices(const Camera* camera, vec2 w, int window_w, int window_h)
{
    const float* v = reinterpret_cast<const float*>(&camera->m->view);
    const float* p = reinterpret_cast<const float*>(&camera->m->projection);
    const double in[4] = {w.x, w.y, 0.0, 1.0};
    double eye[4] = {};
    double clip[4] = {};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            eye[r] += (double)v[c * 4 + r] * in[c];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            clip[r] += (double)p[c * 4 + r] * eye[c];
    return vec2{(float)((clip[0] / clip[3] + 1.0) * 0.5 * window_w),
                (float)((1.0 - clip[1] / clip[3]) * 0.5 * window_h)};
}

struct ViewCase {
    const char* name;
    vec2 position;
    float zoom, rotation;
    vec2 world; // a point that lands on screen
};

const ViewCase view_cases[] = {
    {"plain offset", {30.0f, -20.0f}, 1.0f, 0.0f, {250.0f, 330.0f}},
    {"zoomed in about the centre", {0.0f, 0.0f}, 2.5f, 0.0f, {330.0f, 350.0f}},
    {"zoomed out, moved", {-120.0f, 75.0f}, 0.5f, 0.0f, {-90.0f, 420.0f}},
    {"quarter turn", {0.0f, 0.0f}, 1.0f, 1.5707964f, {300.0f, 250.0f}},
    {"turned, zoomed, following a point",
     {400.0f - 1234.5f, 300.0f - 987.25f},
     1.75f,
     -0.6f,
     {1200.0f, 1010.0f}},
    {"half turn, zoomed out", {15.0f, 5.0f}, 0.8f, 3.14159265f, {510.0f, 150.0f}},
};

} // namespace

TEST(CameraView, ZoomOneAndRotationZeroKeepThePlainTranslationBitForBit)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{30.0f, -20.5f});
    EXPECT_EQ(camera->zoom, 1.0f);
    EXPECT_EQ(camera->rotation, 0.0f);
    camera->zoom = 3.0f;
    camera->rotation = 0.5f;
    update_camera(camera, window);
    camera->zoom = 1.0f;
    camera->rotation = 0.0f;
    update_camera(camera, window);
    std::vector<float> moved = kCameraView;
    moved[12] = 30.0f;
    moved[13] = -20.5f;
    moved[14] = -3.0f;
    EXPECT_EQ(float_bits(&camera->m->view, 16), float_bits(moved));
    EXPECT_EQ(float_bits(&camera->m->projection, 16), float_bits(kCameraOrtho800x600));
}

TEST(CameraView, PerspectiveKeepsItsMatricesWhateverTheZoomAndRotation)
{
    Window window = test_window();
    Camera* plain = create_camera(vec2{4.0f, -2.0f});
    plain->projection = CAMERA_PERSPECTIVE;
    update_camera(plain, window);
    Camera* turned = create_camera(vec2{4.0f, -2.0f});
    turned->projection = CAMERA_PERSPECTIVE;
    turned->zoom = 2.0f;
    turned->rotation = 0.75f;
    update_camera(turned, window);
    EXPECT_EQ(float_bits(turned->m, 32), float_bits(plain->m, 32));
}

TEST(CameraView, UpdateCameraSizeIsUpdateCameraForAnAreaOfThatSize)
{
    Window window = test_window();
    resize_window(window, 640, 400);
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        Camera* from_window = create_camera(vec2{12.0f, -7.0f});
        from_window->zoom = zoom;
        from_window->rotation = zoom == 1.0f ? 0.0f : 0.4f;
        update_camera(from_window, window);
        Camera* from_size = create_camera(vec2{12.0f, -7.0f});
        from_size->zoom = from_window->zoom;
        from_size->rotation = from_window->rotation;
        update_camera_size(from_size, 640, 400);
        EXPECT_EQ(float_bits(from_size->m, 32), float_bits(from_window->m, 32));
        // The pivot is the area's centre: it stays where the position puts it.
        const vec2 centre =
            through_matrices(from_size, vec2{320.0f - 12.0f, 200.0f + 7.0f}, 640, 400);
        EXPECT_NEAR(centre.x, 320.0f, 1e-3);
        EXPECT_NEAR(centre.y, 200.0f, 1e-3);
    }
}

TEST(CameraView, WorldToScreenIsWhereTheMatricesDrawAndScreenToWorldItsInverse)
{
    Window window = test_window();
    capture_stdout([] { setup_quads(); });
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    for (const ViewCase& c : view_cases) {
        SCOPED_TRACE(c.name);
        Camera* camera = create_camera(c.position);
        camera->zoom = c.zoom;
        camera->rotation = c.rotation;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        use_camera(camera, window, buffer);
        // A quad of 6 screen pixels whatever the zoom, centred on the point.
        const float side = 6.0f / c.zoom;
        draw_quad(c.world, vec2{side, side}, vec4{0.2f, 0.8f, 0.4f, 1.0f});
        flush();
        glFinish();

        const vec2 s = world_to_screen(camera, window, c.world);
        const vec2 m = through_matrices(camera, c.world, 800, 600);
        EXPECT_NEAR(s.x, m.x, 1e-3);
        EXPECT_NEAR(s.y, m.y, 1e-3);
        ASSERT_TRUE(s.x >= 4 && s.x < 796 && s.y >= 4 && s.y < 596) << s.x << "," << s.y;
        EXPECT_EQ(read_pixel((int)s.x, (int)s.y), (Rgba{51, 204, 102, 255}));
        EXPECT_EQ(read_pixel((int)s.x + 6, (int)s.y), (Rgba{0, 0, 0, 255}));

        // Both ways, for points all over the window and beyond it.
        for (vec2 p : {c.world, vec2{0.0f, 0.0f}, vec2{-350.5f, 1200.25f}, vec2{799.0f, 1.0f}}) {
            const vec2 back = screen_to_world(camera, window, world_to_screen(camera, window, p));
            EXPECT_NEAR(back.x, p.x, 1e-4);
            EXPECT_NEAR(back.y, p.y, 1e-4);
            const vec2 screen = {p.x * 0.5f + 100.0f, p.y * 0.25f + 50.0f};
            const vec2 again =
                world_to_screen(camera, window, screen_to_world(camera, window, screen));
            // The world point between is a float: its rounding grows by the zoom.
            EXPECT_NEAR(again.x, screen.x, 1e-4 * std::max(1.0f, c.zoom));
            EXPECT_NEAR(again.y, screen.y, 1e-4 * std::max(1.0f, c.zoom));
        }
    }
}

// camera_centre_on puts the world point in the middle of the area it is
// given, whatever the zoom and rotation, through the matrices and the
// mapping alike; in the window, a quad drawn there covers the centre pixel.
TEST(CameraView, CentreOnPutsTheWorldPointInTheMiddleOfTheArea)
{
    Window window = test_window();
    capture_stdout([] { setup_quads(); });
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    struct Case {
        const char* name;
        int width, height; // the area
        vec2 point;
        float zoom, rotation;
    } cases[] = {
        {"the window, plain", 800, 600, {1234.5f, 987.25f}, 1.0f, 0.0f},
        {"the window, zoomed and turned", 800, 600, {-310.75f, 42.5f}, 2.5f, -0.6f},
        {"a target's area, half turn", 320, 180, {77.0f, 901.0f}, 0.5f, 3.14159265f},
        {"an odd-sized area", 301, 99, {0.25f, -0.75f}, 1.75f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* camera = create_camera(vec2{5.0f, 5.0f});
        camera->position.z = -7.0f;
        camera->zoom = c.zoom;
        camera->rotation = c.rotation;
        camera_centre_on(camera, c.point, vec2{(float)c.width, (float)c.height});
        EXPECT_EQ(camera->position.z, -7.0f);
        update_camera_size(camera, c.width, c.height);
        const vec2 m = through_matrices(camera, c.point, c.width, c.height);
        EXPECT_NEAR(m.x, c.width * 0.5, 2e-3);
        EXPECT_NEAR(m.y, c.height * 0.5, 2e-3);
        if (c.width != 800 || c.height != 600)
            continue;
        const vec2 s = world_to_screen(camera, window, c.point);
        EXPECT_NEAR(s.x, 400.0f, 1e-4);
        EXPECT_NEAR(s.y, 300.0f, 1e-4);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        use_camera(camera, window, buffer);
        draw_quad(c.point, vec2{2.0f / c.zoom, 2.0f / c.zoom}, vec4{1.0f, 1.0f, 1.0f, 1.0f});
        flush();
        EXPECT_EQ(read_pixel(400, 300), (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(read_pixel(404, 300), (Rgba{0, 0, 0, 255}));
    }
}

// On a scaled display the framebuffer has more pixels than the window has
// units: the mapping stays in window units, and the picture scales with it.
TEST(CameraView, MappingStaysInWindowUnitsOnAScaledDisplay)
{
    fake_framebuffer_width = 1600;
    fake_framebuffer_height = 1200;
    Window window = test_window(); // its viewport is the framebuffer's 1600 x 1200
    capture_stdout([] { setup_quads(); });
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    Camera* camera = create_camera(vec2{-200.0f, 100.0f});
    camera->zoom = 1.5f;
    camera->rotation = 0.3f;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    use_camera(camera, window, buffer);
    const vec2 world = {480.0f, 300.0f};
    draw_quad(world, vec2{4.0f, 4.0f}, vec4{1.0f, 1.0f, 1.0f, 1.0f});
    flush();
    glFinish();
    // The window's 800 x 600 units; two framebuffer pixels per unit. Only the
    // bottom-left quarter of the 1600 x 1200 viewport is a real pixel.
    const vec2 s = world_to_screen(camera, window, world);
    ASSERT_TRUE(s.x < 390 && s.y > 310) << s.x << "," << s.y;
    EXPECT_EQ(read_pixel((int)(2 * s.x), (int)(2 * s.y), 1200), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(read_pixel((int)(2 * s.x) + 14, (int)(2 * s.y), 1200), (Rgba{0, 0, 0, 255}));
    const vec2 back = screen_to_world(camera, window, s);
    EXPECT_NEAR(back.x, world.x, 1e-4);
    EXPECT_NEAR(back.y, world.y, 1e-4);
    fake_framebuffer_width = 0;
}

TEST(CameraView, UploadBeforeAnyUpdateAbortsWithItsHint)
{
    ProcessResult r = run_process({SCENARIO_PATH, "upload-never-updated-camera"});
    expect_assertion_failure(r,
                             "!camera_never_updated(data) && \"data is a camera's matrices before "
                             "any update, was update_camera() called?\"",
                             "set_uniform_data");
}

// The range the assertions guard ends where the view stops being finite:
// a negative or tiny zoom and a large rotation still map. (Zoom 0, NaN and
// infinities are rows of the assertion table.)
TEST(CameraView, EveryFiniteNonZeroZoomAndFiniteRotationIsAccepted)
{
    const std::vector<std::string> calls = {"update", "update-size", "use", "world-to-screen",
                                            "screen-to-world"};
    const std::vector<std::pair<std::string, std::string>> values = {
        {"zoom", "-1"}, {"zoom", "1e-30"}, {"zoom", "3e38"}, {"rotation", "-1e30"}};
    for (const std::string& call : calls)
        for (const auto& [field, value] : values) {
            SCOPED_TRACE(call + " " + field + " " + value);
            const ProcessResult r =
                run_process({SCENARIO_PATH, "camera-out-of-range", call, field, value});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, call + " returned\n");
        }
}

TEST(CameraView, MappingThroughThePerspectiveCameraAbortsWithItsHint)
{
    ProcessResult r = run_process({SCENARIO_PATH, "screen-to-world-perspective"});
    expect_assertion_failure(r,
                             "(camera) != NULL && (camera)->projection == CAMERA_ORTHOGRAPHIC && "
                             "\"screen and world map through the orthographic projection only\"",
                             "screen_to_world");
}

// --- state that applies at the call -------------------------------------------

namespace
{

TEST_F(View, UseCameraLeavesPendingGeometryWithTheCameraItWasDrawnUnder)
{
    for (DrawOrder order : {DRAW_ORDER_BATCHES, DRAW_ORDER_CALLS}) {
        SCOPED_TRACE(order == DRAW_ORDER_CALLS ? "call order" : "batch order");
        set_draw_order(order);
        glClear(GL_COLOR_BUFFER_BIT);
        Camera* world = create_camera(vec2{100.0f, 40.0f});
        world->zoom = 2.0f;
        use_camera(world, window, buffer);
        const vec2 sprite_at = {300.0f, 200.0f};
        draw_texture(white, sprite_at, vec2{10.0f, 10.0f}, color8(200, 30, 30));
        const vec2 on_screen = world_to_screen(world, window, sprite_at);

        Camera* ui = create_camera(vec2{0.0f, 0.0f});
        use_camera(ui, window, buffer);
        draw_quad(vec2{100.0f, 500.0f}, vec2{10.0f, 10.0f}, color8(30, 200, 30));
        flush();

        EXPECT_EQ(read_pixel((int)on_screen.x, (int)on_screen.y), (Rgba{200, 30, 30, 255}));
        // 10 units of the world are 20 of the window at zoom 2.
        EXPECT_EQ(read_pixel((int)on_screen.x + 8, (int)on_screen.y + 8), (Rgba{200, 30, 30, 255}));
        EXPECT_EQ(read_pixel((int)on_screen.x + 12, (int)on_screen.y), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(read_pixel(100, 500), (Rgba{30, 200, 30, 255}));
        // Where the UI camera would have put the sprite stays empty.
        EXPECT_EQ(read_pixel(300, 200), (Rgba{0, 0, 0, 255}));
    }
}

TEST(UseCamera, ABufferOfAnotherSizeAbortsWithItsHint)
{
    ProcessResult r = run_process({SCENARIO_PATH, "use-camera-small-buffer"});
    expect_assertion_failure(r,
                             "buffer->size == sizeof(CameraMatrices) && \"buffer is not the 128 "
                             "bytes of a camera's matrices\"",
                             "use_camera");
}

} // namespace
