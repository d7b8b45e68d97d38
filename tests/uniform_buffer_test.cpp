// Uniform buffers: immutable dynamic storage on binding point 0, whole-size
// uploads, and the camera's matrices as the shaders read them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <batch2d/camera.h>
#include "gl_trace.h"
#include "support.h"
#include <batch2d/uniform_buffer.h>

// Checks uniform buffers against a live GL context, both by the exact GL calls they issue and by
// the state and bytes read back afterwards. Each test calls test_window() first, since the GL
// queries need a current context. trace_begin() and trace_end() bracket just the call under test,
// so an added, missing or reordered GL call fails the comparison. Creating a buffer also binds it
// to point 0, so the tests depend on creation order: the latest buffer owns that point.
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
    // The trace holds raw numbers: 256 is GL_DYNAMIC_STORAGE_BIT, without which
    // glNamedBufferSubData would be rejected on immutable storage, and 35345 is GL_UNIFORM_BUFFER.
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
    // Reading through the name found at point 0, not buffer->ubo, checks binding and contents
    // together; the -1 fill exposes floats the read leaves untouched.
    glGetNamedBufferSubData((GLuint)bound, 0, 128, gpu.data());
    EXPECT_EQ(float_bits(gpu), float_bits(camera->m, 32));
    std::vector<float> view = kCameraView;
    // Elements 12 and 13 are the x and y translation of a column-major matrix, here the camera
    // position (3, 4).
    view[12] = 3.0f;
    view[13] = 4.0f;
    EXPECT_EQ(float_bits(gpu.data(), 16), float_bits(view));
    // The projection follows the view's 16 floats, so it starts at byte 64 of 128.
    EXPECT_EQ(float_bits(gpu.data() + 16, 16), float_bits(kCameraOrtho800x600));
}

TEST(UniformBuffer, EveryUploadCopiesTheWholeSize)
{
    test_window();
    UniformBuffer* buffer = create_uniform_buffer(64);
    std::vector<uint8_t> first(128);
    std::vector<uint8_t> second(128);
    // The two patterns differ at every index (1 against 255 at index 0), so any byte left from the
    // first upload shows up.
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
    // Access by name still reaches the first buffer after it has lost point 0.
    glGetNamedBufferSubData(first->ubo, 0, 16, back);
    EXPECT_EQ(std::memcmp(back, a, sizeof a), 0);
    EXPECT_EQ(glIsBuffer(first->ubo), GL_TRUE);
}
