// The camera's matrices and the uniform buffer that carries them.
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
#include "gl_trace.h"
#include "support.h"
#include "uniform_buffer.h"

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

std::vector<uint32_t> bits(const void* data, size_t floats)
{
    std::vector<uint32_t> out(floats);
    std::memcpy(out.data(), data, floats * sizeof(float));
    return out;
}

std::vector<uint32_t> bits(const std::vector<float>& values)
{
    return bits(values.data(), values.size());
}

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

const std::vector<float> kView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -3, 1};
const std::vector<float> kOrtho800x600 = {
    0.0025f, 0, 0, 0, 0, -0.0033333334f, 0, 0, 0, 0, -0.002f, 0, -1, 1, -1, 1};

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
        EXPECT_EQ(bits(camera->m, 32), std::vector<uint32_t>(32, 0u));
    }
}

TEST(Camera, OrthographicUpdateOn800x600GivesExactColumnMajorMatrices)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    EXPECT_EQ(bits(&camera->m->view, 16), bits(kView));
    EXPECT_EQ(bits(&camera->m->projection, 16), bits(kOrtho800x600));

    // The view translates by the position itself, in the last column.
    camera->position = vec3{30.0f, -20.5f, -7.0f};
    update_camera(camera, window);
    std::vector<float> moved = kView;
    moved[12] = 30.0f;
    moved[13] = -20.5f;
    moved[14] = -7.0f;
    EXPECT_EQ(bits(&camera->m->view, 16), bits(moved));
    EXPECT_EQ(bits(&camera->m->projection, 16), bits(kOrtho800x600));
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
        EXPECT_EQ(bits(&camera->m->view, 16), bits(kView));
        std::vector<float> expected = square;
        expected[0] = perspective_x_scale(size[0], size[1]);
        EXPECT_EQ(bits(&camera->m->projection, 16), bits(expected));
        if (size[0] == size[1]) {
            EXPECT_EQ(bits(&camera->m->projection, 16), bits(square));
        }
        if (size[0] == 800) {
            EXPECT_FLOAT_EQ(expected[0], 1.8106600f);
        }
    }
    // The single-precision formulas behind the depth entries.
    EXPECT_EQ(bits({-(100.0f + 0.1f) / (float)(100.0 - (double)0.1f)}), bits({-1.002002f}));
    EXPECT_EQ(bits({-(100.0f * 0.1f * 2.0f) / (float)(100.0 - (double)0.1f)}), bits({-0.2002002f}));
}

TEST(Camera, OrthographicFollowsTheWindowSizeAfterAResize)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    resize_window(window, 640, 400);
    update_camera(camera, window);
    const std::vector<float> expected = {
        2.0f / 640.0f, 0, 0, 0, 0, 2.0f / -400.0f, 0, 0, 0, 0, -0.002f, 0, -1, 1, -1, 1};
    EXPECT_EQ(bits(&camera->m->projection, 16), bits(expected));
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

    EXPECT_EQ(bits(&ortho->m->projection, 16), bits(kOrtho800x600));
    const float* p = reinterpret_cast<const float*>(&perspective->m->projection);
    EXPECT_EQ(bits(&p[0], 1), bits({perspective_x_scale(800, 600)}));
}

TEST(Camera, UnknownProjectionUpdatesOnlyTheView)
{
    Window window = test_window();
    // Never computed: stays all zero.
    Camera* fresh = create_camera(vec2{0.0f, 0.0f});
    fresh->projection = 2;
    update_camera(fresh, window);
    EXPECT_EQ(bits(&fresh->m->view, 16), bits(kView));
    EXPECT_EQ(bits(&fresh->m->projection, 16), std::vector<uint32_t>(16, 0u));

    // Computed once: kept as it was while the view moves on.
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    camera->projection = 2;
    camera->position = vec3{5.0f, 6.0f, 7.0f};
    resize_window(window, 500, 500);
    update_camera(camera, window);
    EXPECT_EQ(bits(&camera->m->projection, 16), bits(kOrtho800x600));
    std::vector<float> moved = kView;
    moved[12] = 5.0f;
    moved[13] = 6.0f;
    moved[14] = 7.0f;
    EXPECT_EQ(bits(&camera->m->view, 16), bits(moved));
}

TEST(Camera, NullCameraAbortsOnTheAssertion)
{
    ProcessResult r = run_process({PROBE_PATH, "update_null_camera"});
    expect_assertion_failure(r, "camera != NULL", "update_camera");
}

TEST(UniformBuffer, CreatesImmutableDynamicStorageBoundAtPointZero)
{
    test_window();
    trace_begin();
    UniformBuffer* buffer = create_uniform_buffer(128);
    std::vector<std::string> calls = trace_end();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->size, 128u);
    ASSERT_NE(buffer->ubo, 0u);
    const std::string ubo = std::to_string(buffer->ubo);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "glCreateBuffers(1, " + trace_ptr(&buffer->ubo) + ")",
                         "glNamedBufferStorage(" + ubo + ", 128, null, 256)",
                         "glBindBufferBase(35345, 0, " + ubo + ")",
                     }));

    GLint value = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &value);
    EXPECT_EQ(value, (GLint)buffer->ubo);
    glGetNamedBufferParameteriv(buffer->ubo, GL_BUFFER_SIZE, &value);
    EXPECT_EQ(value, 128);
    glGetNamedBufferParameteriv(buffer->ubo, GL_BUFFER_IMMUTABLE_STORAGE, &value);
    EXPECT_EQ(value, GL_TRUE);
    glGetNamedBufferParameteriv(buffer->ubo, GL_BUFFER_STORAGE_FLAGS, &value);
    EXPECT_EQ(value, GL_DYNAMIC_STORAGE_BIT);
}

TEST(UniformBuffer, BindingZeroHoldsTheCameraMatricesAfterAnUpload)
{
    Window window = test_window();
    Camera* camera = create_camera(vec2{3.0f, 4.0f});
    update_camera(camera, window);
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    set_uniform_data(buffer, camera->m);

    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    ASSERT_NE(bound, 0);
    std::vector<float> gpu(32, -1.0f);
    glGetNamedBufferSubData((GLuint)bound, 0, 128, gpu.data());
    EXPECT_EQ(bits(gpu), bits(camera->m, 32));
    std::vector<float> view = kView;
    view[12] = 3.0f;
    view[13] = 4.0f;
    EXPECT_EQ(bits(gpu.data(), 16), bits(view));
    EXPECT_EQ(bits(gpu.data() + 16, 16), bits(kOrtho800x600));
}

TEST(UniformBuffer, EveryUploadCopiesTheWholeSize)
{
    test_window();
    UniformBuffer* buffer = create_uniform_buffer(64);
    std::vector<uint8_t> first(128);
    std::vector<uint8_t> second(128);
    for (size_t i = 0; i < 128; i++) {
        first[i] = (uint8_t)(i * 3 + 1);
        second[i] = (uint8_t)(255 - i);
    }
    set_uniform_data(buffer, first.data());
    trace_begin();
    set_uniform_data(buffer, second.data());
    std::vector<std::string> calls = trace_end();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"glNamedBufferSubData(" + std::to_string(buffer->ubo) +
                                        ", 0, 64, " + trace_ptr(second.data()) + ")"}));
    std::vector<uint8_t> gpu(64, 0);
    glGetNamedBufferSubData(buffer->ubo, 0, 64, gpu.data());
    EXPECT_EQ(gpu, std::vector<uint8_t>(second.begin(), second.begin() + 64));
}

TEST(UniformBuffer, SecondBufferTakesPointZeroAndTheFirstKeepsItsContents)
{
    test_window();
    UniformBuffer* first = create_uniform_buffer(16);
    const float a[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    set_uniform_data(first, (void*)a);
    UniformBuffer* second = create_uniform_buffer(32);
    ASSERT_NE(first->ubo, second->ubo);

    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    EXPECT_EQ(bound, (GLint)second->ubo);
    float back[4] = {};
    glGetNamedBufferSubData(first->ubo, 0, 16, back);
    EXPECT_EQ(std::memcmp(back, a, sizeof a), 0);
    EXPECT_EQ(glIsBuffer(first->ubo), GL_TRUE);
}
