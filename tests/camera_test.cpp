// The camera's matrices, from the window size, in the uniform block's layout.
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camera.h"
#include "support.h"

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

// Resizes the window and waits until GLFW reports the new size.
void resize_window(Window window, int width, int height)
{
    glfwSetWindowSize(window, width, height);
    for (int i = 0; i < 500; i++) {
        glfwPollEvents();
        int w = 0;
        int h = 0;
        glfwGetWindowSize(window, &w, &h);
        if (w == width && h == height)
            return;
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

TEST(Camera, UsesTheWindowSizeNotTheFramebufferSize)
{
    Window window = test_window();
    // A framebuffer of another size and aspect than the 800x600 window.
    fake_framebuffer_width = 1000;
    fake_framebuffer_height = 500;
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
