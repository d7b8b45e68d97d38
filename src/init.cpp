// GLFW start-up, context hints and window creation.
#include <batch2d/init.h>

#include <GLFW/glfw3.h>

#include <batch2d/blend.h>
#include <batch2d/events.h>

#include "log.h"

bool gl_initialized = false;

void init_gl(int major, int minor)
{
    if (!glfwInit())
        fatal(stdout, -1, "[GLFW] Failed to initialize");
    log_line(stdout, "[GLFW] Initialized successfully");

    // Only these three hints: everything else keeps GLFW's defaults.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    // The requested version, printed before any context exists; the one
    // obtained is never queried because there is nothing to check:
    // glfwCreateWindow fails (the "Failed to create window" line) unless the
    // driver grants at least major.minor core. llvmpipe offers 4.5 of its
    // own and grants 4.6 only under MESA_GL_VERSION_OVERRIDE=4.6, so without
    // it the failure, not a wrong line, is what a user sees. The line is
    // information only.
    log_line(stdout, "[OPENGL] Using OpenGL %d.%d", major, minor);
    gl_initialized = true;
}

Window create_window(int width, int height, const char* title)
{
    if (!gl_initialized)
        init_gl(4, 6);

    Window window = glfwCreateWindow(width, height, title, NULL, NULL);
    if (window == NULL) {
        glfwTerminate();
        fatal(stdout, -1, "[GLFW] Failed to create window");
    }
    log_line(stdout, "[GLFW] Window created successfully");

    glfwMakeContextCurrent(window);
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);

    if (gladLoadGL(glfwGetProcAddress) == 0)
        fatal(stdout, -1, "[GLAD] Failed to initialize");
    log_line(stdout, "[GLAD] Initialized successfully");

    // The framebuffer's size, which on a scaled display is larger than the
    // window's; the callback keeps it up to date after that.
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    glfwGetFramebufferSize(window, &framebuffer_width, &framebuffer_height);
    glViewport(0, 0, framebuffer_width, framebuffer_height);
    glEnable(GL_BLEND);
    set_blend_mode(BLEND_ALPHA);
    return window;
}
