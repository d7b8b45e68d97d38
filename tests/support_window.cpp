#include "support_window.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "support_lines.h"

namespace
{

// --- the GL-error guard ------------------------------------------------------

// The GL may report from a thread of its own (output is not synchronous).
std::mutex guard_mutex;
std::vector<std::string> gl_errors; // texts of this test's error reports
bool gl_errors_expected = false;
bool guard_installed = false;

void GLAPIENTRY guarded_callback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 GLsizei length, const GLchar* message, const void* user)
{
    message_callback(source, type, id, severity, length, message, user);
    // Reports a test inserts itself (glDebugMessageInsert) are not GL errors.
    if (type == GL_DEBUG_TYPE_ERROR && source != GL_DEBUG_SOURCE_APPLICATION) {
        std::lock_guard<std::mutex> lock(guard_mutex);
        gl_errors.push_back(message);
    }
}

// Fails a test, at its end, for the errors its GL calls caused.
class GlErrorGuard : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(guard_mutex);
        gl_errors.clear();
        gl_errors_expected = false;
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        // Reports still queued in the GL arrive before it finishes.
        if (guard_installed && glfwGetCurrentContext() != NULL)
            glFinish();
        std::lock_guard<std::mutex> lock(guard_mutex);
        if (gl_errors_expected || gl_errors.empty())
            return;
        std::string texts;
        for (const std::string& text : gl_errors)
            texts += "\n  " + text;
        ADD_FAILURE() << gl_errors.size() << " unexpected GL error report(s):" << texts;
    }
};

// Listeners appended after the default printer end a test before it does,
// so the printer already sees the failure.
const bool guard_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new GlErrorGuard);
    return true;
}();

Window shared_window(int width, int height)
{
    static Window window = NULL;
    if (window == NULL) {
        // BATCH2D_TEST_WINDOW=nobuffers runs the suite in the window without
        // depth and stencil buffers, where software rasterisers take other
        // paths: every pixel test must pass in both.
        const char* kind = getenv("BATCH2D_TEST_WINDOW");
        if (kind != NULL && strcmp(kind, "nobuffers") == 0)
            set_window_buffers(0, 0);
        else if (kind != NULL && kind[0] != '\0')
            ADD_FAILURE() << "BATCH2D_TEST_WINDOW is \"" << kind << "\", not nobuffers or empty";
        window = create_window(width, height, "tests");
        enable_debugging();
    }
    return window;
}

} // namespace

Window test_window(int width, int height)
{
    Window window = shared_window(width, height);
    if (!guard_installed) {
        glDebugMessageCallback(guarded_callback, NULL);
        guard_installed = true;
    }
    return window;
}

Window test_window_without_guard(int width, int height)
{
    Window window = shared_window(width, height);
    if (guard_installed) {
        enable_debugging(); // puts message_callback back
        guard_installed = false;
    }
    return window;
}

void expect_gl_errors()
{
    std::lock_guard<std::mutex> lock(guard_mutex);
    gl_errors_expected = true;
}

Window quiet_window(int width, int height)
{
    Window window = NULL;
    capture_stdout([&] { window = create_window(width, height, "scenario"); });
    return window;
}
