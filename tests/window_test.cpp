// Window creation, context hints, viewport tracking and the Escape key.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include <batch2d/events.h>
#include <batch2d/init.h>
#include "support.h"

// Compared as a whole list, so an extra, missing or reordered line fails too. 4.6 is the version
// used when init_gl was not called first.
static const std::vector<std::string> startup_46 = {
    "[GLFW] Initialized successfully",
    "[OPENGL] Using OpenGL 4.6",
    "[GLFW] Window created successfully",
    "[GLAD] Initialized successfully",
};

// Needs a process in which GLFW has not been started yet, since the two initialisation lines are
// not printed again for a later window.
TEST(Window, FirstWindowPrintsStartupLinesAndSetsState)
{
    Window window = NULL;
    std::string out = capture_stdout([&] { window = create_window(640, 480, "t"); });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(split_lines(out), startup_46);
    EXPECT_TRUE(gl_initialized);
    EXPECT_EQ(glfwGetCurrentContext(), window);

    GLint version[2] = {0, 0};
    glGetIntegerv(GL_MAJOR_VERSION, &version[0]);
    glGetIntegerv(GL_MINOR_VERSION, &version[1]);
    // Major and minor are folded into one number, 4 * 10 + 6 = 46, so a single check covers both.
    EXPECT_EQ(version[0] * 10 + version[1], 46);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile, GL_CONTEXT_CORE_PROFILE_BIT);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src_rgb = 0, dst_rgb = 0, src_alpha = 0, dst_alpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_alpha);
    // With these factors a source alpha of 0.25 gives a quarter of the source plus three quarters
    // of the destination. The alpha channel is blended by the same pair, so it is checked
    // separately.
    EXPECT_EQ(src_rgb, GL_SRC_ALPHA);
    EXPECT_EQ(dst_rgb, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(src_alpha, GL_SRC_ALPHA);
    EXPECT_EQ(dst_alpha, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // Debug output is the caller's choice (enable_debugging), not the window's.
    EXPECT_FALSE(glIsEnabled(GL_DEBUG_OUTPUT));
}

// The test is linked with glfwGetFramebufferSize wrapped: it reports the
// real size times this factor, as on a display that scales windows.
static int framebuffer_scale = 1;

// The linker's wrap option sends calls to the __wrap_ name and binds __real_ to GLFW's function.
// Both need C linkage, or their mangled names would not match what the linker looks for.
extern "C" void __real_glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height);
extern "C" void __wrap_glfwGetFramebufferSize(GLFWwindow* window, int* width, int* height)
{
    // The real call fills both values first and they are then scaled in place, so neither pointer
    // may be null here, although GLFW itself accepts null.
    __real_glfwGetFramebufferSize(window, width, height);
    *width *= framebuffer_scale;
    *height *= framebuffer_scale;
}

TEST(Window, FirstViewportIsTheFramebufferAsGlfwReportsIt)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // Set before the window is made, so that the size read during creation is already scaled:
        // at 2, a 320 x 240 window must start with a 640 x 480 viewport.
        framebuffer_scale = scale;
        Window window = NULL;
        capture_stdout([&] { window = create_window(320, 240, "t"); });
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        // Proves that the wrapper is in effect; without it the viewport could match an unscaled
        // size and the test would still pass.
        EXPECT_EQ(width, 320 * scale);
        EXPECT_EQ(height, 240 * scale);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], width);
        EXPECT_EQ(viewport[3], height);
        glfwDestroyWindow(window);
    }
    // The factor is a static that outlives the test, so it goes back to 1 for whatever runs next
    // in this process.
    framebuffer_scale = 1;
}

// The framebuffer's width over the window's, from the sizes kept: what
// GLFW reported at creation, then what the size callbacks record.
TEST(Window, PixelRatioIsTheFramebufferWidthOverTheWindowWidth)
{
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        framebuffer_scale = scale;
        Window window = NULL;
        capture_stdout([&] { window = create_window(320, 240, "t"); });
        EXPECT_EQ(window_pixel_ratio(window), (float)scale);
        glfwDestroyWindow(window);
    }
    framebuffer_scale = 1;

    Window window = test_window();
    struct Case {
        int width, framebuffer_width;
        float ratio;
    };
    // Every quotient here is exact in binary, such as 800 / 640 = 1.25, so plain equality is
    // enough. A zero on either side must give 1, which rules out both a division by zero and a
    // ratio of zero.
    const Case cases[] = {
        {800, 800, 1.0f}, {400, 800, 2.0f}, {640, 800, 1.25f},
        {800, 400, 0.5f}, {0, 0, 1.0f}, // minimised: no area
        {0, 800, 1.0f},   {800, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " over " + std::to_string(c.framebuffer_width));
        // The callbacks are called directly, without resizing the real window. Each records one of
        // the two widths, and both persist from case to case, so both must run before the ratio is
        // read.
        window_size_callback(window, c.width, 600);
        framebuffer_size_callback(window, c.framebuffer_width, 600);
        EXPECT_EQ(window_pixel_ratio(window), c.ratio);
    }
}

TEST(Window, InitGlChoosesTheVersionAndIsNotRepeated)
{
    std::string out = capture_stdout([] {
        // The explicit call prints the first two lines and create_window the last two. Were
        // create_window to initialise again, extra lines would appear in the output.
        init_gl(3, 3);
        create_window(320, 240, "t");
    });
    EXPECT_EQ(split_lines(out), (std::vector<std::string>{
                                    "[GLFW] Initialized successfully",
                                    "[OPENGL] Using OpenGL 3.3",
                                    "[GLFW] Window created successfully",
                                    "[GLAD] Initialized successfully",
                                }));
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile, GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST(Window, SecondWindowSkipsStartupButLoadsGlAgain)
{
    capture_stdout([] { create_window(320, 240, "first"); });
    Window second = NULL;
    std::string out = capture_stdout([&] { second = create_window(200, 100, "second"); });
    EXPECT_EQ(split_lines(out), (std::vector<std::string>{
                                    "[GLFW] Window created successfully",
                                    "[GLAD] Initialized successfully",
                                }));
    // The newest window's context is left current, so the viewport read below belongs to the
    // second window and not to the 320 x 240 one.
    EXPECT_EQ(glfwGetCurrentContext(), second);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
}

TEST(Window, CreationFailurePrintsLineTerminatesGlfwAndExits255)
{
    // No driver offers a 9.9 context, so the window cannot be created.
    ProcessResult r = run_process({SCENARIO_PATH, "window-creation-fails"});
    // Run as a child process because the failure ends the program. An exit status keeps just its
    // low eight bits, so an exit code of -1 is seen as 255.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "[GLFW] Initialized successfully\n"
                     "[OPENGL] Using OpenGL 9.9\n"
                     "[GLFW] Failed to create window\n");
    EXPECT_EQ(r.err, "glfw terminated\n");
}

// Polls for up to 200 rounds of 10 ms, about two seconds, and tests the condition before each
// round. It returns silently on a timeout, so the caller must check the result itself.
static void pump_until(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); i++) {
        glfwPollEvents();
        usleep(10000);
    }
}

TEST(Window, ViewportFollowsFramebufferAfterResize)
{
    Window window = test_window();
    // This only requests the size; the window system applies it later, hence the wait. The lambda
    // writes to the outer width and height, so the assertions after it see the last values read.
    glfwSetWindowSize(window, 1000, 700);
    int width = 0, height = 0;
    pump_until([&] {
        glfwGetFramebufferSize(window, &width, &height);
        return width == 1000 && height == 700;
    });
    ASSERT_EQ(width, 1000);
    ASSERT_EQ(height, 700);
    // The size query can report the new size before the resize event has been handled. One more
    // poll dispatches that event, and with it the callback that sets the viewport.
    glfwPollEvents();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 1000);
    EXPECT_EQ(viewport[3], 700);
}

TEST(Window, FramebufferCallbackSetsViewportIncludingZeroSize)
{
    Window window = test_window();
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{123, 45}}) {
        framebuffer_size_callback(window, w, h);
        // Filled with -1 so that a query that writes nothing cannot pass for the 0 x 0 case.
        GLint viewport[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], w);
        EXPECT_EQ(viewport[3], h);
    }
}

// create_window installs the library's two size callbacks: setting each
// again hands back the one installed.
TEST(Window, CreateWindowInstallsBothSizeCallbacks)
{
    Window window = test_window();
    // GLFW's setters return the callback they replace, and putting the same one back leaves the
    // window as it was.
    EXPECT_EQ(glfwSetWindowSizeCallback(window, window_size_callback), &window_size_callback);
    EXPECT_EQ(glfwSetFramebufferSizeCallback(window, framebuffer_size_callback),
              &framebuffer_size_callback);
}

TEST(Window, ProcessInputLeavesCloseFlagAloneWithoutEscape)
{
    Window window = test_window();
    process_input(window);
    EXPECT_FALSE(glfwWindowShouldClose(window));
}

// Window hints are process state, so each window is made in a scenario of
// its own. Without set_window_buffers GLFW's defaults hold; with it each
// window has what the call before it asked for.
TEST(WindowBuffers, DefaultFramebufferHasTheDepthAndStencilAskedFor)
{
    const std::string glfw_defaults = "depth: default 24 bits\nstencil: default 8 bits\n";
    const std::string none = "depth: none\nstencil: none\n";
    // The "twice" scenario takes two depth and stencil pairs and reports on two windows in turn.
    // Both orders are listed, so a request that wrongly carried over to the next window would show
    // either way: 0 0 then 24 8 must print none, then the defaults.
    const struct {
        std::vector<std::string> scenario;
        std::string buffers;
    } cases[] = {
        {{"window-buffers", "default", "default"}, glfw_defaults},
        {{"window-buffers", "0", "0"}, none},
        {{"window-buffers", "24", "8"}, glfw_defaults},
        {{"window-buffers", "24", "0"}, "depth: default 24 bits\nstencil: none\n"},
        {{"window-buffers", "16", "0"}, "depth: default 16 bits\nstencil: none\n"},
        {{"window-buffers-twice", "0", "0", "24", "8"}, none + glfw_defaults},
        {{"window-buffers-twice", "24", "8", "0", "0"}, glfw_defaults + none},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {SCENARIO_PATH};
        argv.insert(argv.end(), c.scenario.begin(), c.scenario.end());
        std::string name;
        for (const std::string& part : c.scenario)
            name += part + " ";
        SCOPED_TRACE(name);
        const ProcessResult r = run_process(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.buffers);
    }
}

// A window without depth and stencil buffers shows what the default window
// shows, pixel for pixel, for the textured and the coloured quads (a
// software rasteriser draws quads another way there). Each scene is drawn
// in two processes, one per window.
TEST(WindowBuffers, ScenesDrawTheSamePixelsWithoutDepthAndStencil)
{
    const TempDir dir;
    for (const char* scene : {"sprites", "tinted-textures", "fractional-quads"}) {
        SCOPED_TRACE(scene);
        std::string pixels[2];
        const char* const windows[2] = {"default", "none"};
        for (int w = 0; w < 2; w++) {
            const std::string path = dir.file(std::string(scene) + "-" + windows[w] + ".rgba");
            const ProcessResult r =
                run_process({SCENARIO_PATH, "draw-scene", scene, windows[w], path});
            // Stops here on failure, as there may be no pixel file to read.
            ASSERT_EQ(r.status, 0) << r.err;
            // The buffers come first, then the set-up's lines.
            const std::string buffers = w == 0 ? "depth: default 24 bits\nstencil: default 8 bits\n"
                                               : "depth: none\nstencil: none\n";
            // Only the start of the output is compared. This confirms that the two windows really
            // differ in their buffers; otherwise equal pixels would prove nothing.
            EXPECT_EQ(r.out.substr(0, buffers.size()), buffers);
            std::ifstream in(path, std::ios::binary);
            pixels[w].assign(std::istreambuf_iterator<char>(in), {});
            // Four bytes per pixel, 1,920,000 in all. It must be fatal, because the loop below
            // indexes both buffers by the size of the first.
            ASSERT_EQ(pixels[w].size(), 800u * 600u * 4u);
        }
        // Not an empty frame: the scene's many colours.
        std::set<uint32_t> colours;
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < pixels[0].size(); i += 4) {
            uint32_t c = 0;
            // Copied bytewise, which avoids an unaligned read. Byte order does not matter, as the
            // value only tells colours apart.
            memcpy(&c, &pixels[0][i], 4);
            colours.insert(c);
            // The count goes up only when the four bytes differ, and the position is kept only
            // while the count was still 0. A first mismatch at byte 3204 gives pixel 801, reported
            // as x 1, y 1.
            if (memcmp(&pixels[0][i], &pixels[1][i], 4) != 0 && differing++ == 0)
                first = i / 4;
        }
        EXPECT_GT(colours.size(), 200u);
        EXPECT_EQ(differing, 0u) << "first at x " << first % 800 << ", y " << first / 800;
    }
}
