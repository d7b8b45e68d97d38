// GLFW start-up, context hints, window creation, and the window sizes kept
// from GLFW's size callbacks.
#include <batch2d/init.h>

#include <GLFW/glfw3.h>

#include <batch2d/blend.h>
#include <batch2d/slibs.h>

#include "always_assert.h"
#include "gl_loaded.h"
#include "log.h"
#include "window_size.h"

bool gl_initialized = false;

namespace
{

// The sizes of every window create_window made. A program has one window or
// a few, so a look-up walks the list.
struct KeptSize {
    Window window;
    WindowSize size;
};

struct KeptSizes {
    KeptSize* data;
    size_t size;
    size_t capacity;
};

KeptSizes kept_sizes = {NULL, 0, 0};
bool viewport_held = false;

KeptSize* kept_size(Window window)
{
    for (size_t i = 0; i < kept_sizes.size; i++)
        if (kept_sizes.data[i].window == window)
            return &kept_sizes.data[i];
    return NULL;
}

// Asks GLFW, once at creation (and for windows the library did not make).
WindowSize query_window_size(Window window)
{
    WindowSize s = {0, 0, 0, 0};
    glfwGetWindowSize(window, &s.width, &s.height);
    glfwGetFramebufferSize(window, &s.framebuffer_width, &s.framebuffer_height);
    return s;
}

// A new window may take the address of one destroyed before it.
void keep_size(Window window, WindowSize size)
{
    KeptSize* kept = kept_size(window);
    if (kept != NULL)
        kept->size = size;
    else
        sl_append(&kept_sizes, KeptSize{window, size});
}

} // namespace

WindowSize window_size(Window window)
{
    const KeptSize* kept = kept_size(window);
    return kept != NULL ? kept->size : query_window_size(window);
}

void hold_window_viewport(bool held) { viewport_held = held; }

static int viewport_width = 0;
static int viewport_height = 0;

void record_viewport(int width, int height)
{
    viewport_width = width;
    viewport_height = height;
}

void current_viewport(int* width, int* height)
{
    *width = viewport_width;
    *height = viewport_height;
}

float window_pixel_ratio(Window window)
{
    const WindowSize s = window_size(window);
    if (s.width <= 0 || s.framebuffer_width <= 0)
        return 1.0f;
    return (float)s.framebuffer_width / (float)s.width;
}

static void (*window_resize_hook)(Window window) = NULL;

void set_window_resize_hook(void (*hook)(Window window)) { window_resize_hook = hook; }

void window_size_callback(Window window, int width, int height)
{
    KeptSize* kept = kept_size(window);
    if (kept != NULL) {
        kept->size.width = width;
        kept->size.height = height;
    }
    if (window_resize_hook != NULL)
        window_resize_hook(window);
}

void framebuffer_size_callback(Window window, int width, int height)
{
    assert_gl_loaded();
    KeptSize* kept = kept_size(window);
    if (kept != NULL) {
        kept->size.framebuffer_width = width;
        kept->size.framebuffer_height = height;
    }
    if (!viewport_held) {
        glViewport(0, 0, width, height);
        record_viewport(width, height);
    }
    if (window_resize_hook != NULL)
        window_resize_hook(window);
}

// The buffers set_window_buffers asked for; GLFW's defaults until it is called.
static bool window_buffers_set = false;
static int window_depth_bits = 0;
static int window_stencil_bits = 0;

void set_window_buffers(int depth_bits, int stencil_bits)
{
    // GLFW takes 0 to INT_MAX bits or GLFW_DONT_CARE for both hints.
    always_assert((depth_bits >= 0 || depth_bits == GLFW_DONT_CARE) &&
                  "depth_bits must be 0 or more, or GLFW_DONT_CARE");
    always_assert((stencil_bits >= 0 || stencil_bits == GLFW_DONT_CARE) &&
                  "stencil_bits must be 0 or more, or GLFW_DONT_CARE");
    window_buffers_set = true;
    window_depth_bits = depth_bits;
    window_stencil_bits = stencil_bits;
}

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

    // Given here, not by set_window_buffers: GLFW takes hints only once it
    // is initialised, which may be a moment ago.
    if (window_buffers_set) {
        glfwWindowHint(GLFW_DEPTH_BITS, window_depth_bits);
        glfwWindowHint(GLFW_STENCIL_BITS, window_stencil_bits);
    }
    Window window = glfwCreateWindow(width, height, title, NULL, NULL);
    if (window == NULL) {
        glfwTerminate();
        fatal(stdout, -1, "[GLFW] Failed to create window");
    }
    log_line(stdout, "[GLFW] Window created successfully");

    glfwMakeContextCurrent(window);
    glfwSetWindowSizeCallback(window, window_size_callback);
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);

    if (gladLoadGL(glfwGetProcAddress) == 0)
        fatal(stdout, -1, "[GLAD] Failed to initialize");
    log_line(stdout, "[GLAD] Initialized successfully");

    // The framebuffer's size, which on a scaled display is larger than the
    // window's; the callbacks keep both up to date after that.
    const WindowSize size = query_window_size(window);
    keep_size(window, size);
    glViewport(0, 0, size.framebuffer_width, size.framebuffer_height);
    record_viewport(size.framebuffer_width, size.framebuffer_height);
    glEnable(GL_BLEND);
    set_blend_mode(BLEND_ALPHA);
    return window;
}
