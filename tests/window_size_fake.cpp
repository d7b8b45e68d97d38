/*
 * Defines glfwGetWindowSize itself, counts each call, and either writes zeros or passes the call
 * on to the next definition in link order.
 */
#include "window_size_fake.h"

#include <GLFW/glfw3.h>
#include <dlfcn.h>

static bool zero_window_size = false;
static thread_local int window_size_depth = 0;
static long window_size_queries = 0;

void fake_zero_window_size(bool on) { zero_window_size = on; }

bool inside_window_size_query() { return window_size_depth > 0; }

long window_size_query_count() { return window_size_queries; }

// Forwards to GLFW's own unless the size is faked.
extern "C" void glfwGetWindowSize(GLFWwindow* window, int* width, int* height)
{
    window_size_depth++;
    window_size_queries++;
    if (zero_window_size) {
        *width = 0;
        *height = 0;
    } else {
        using Fn = void (*)(GLFWwindow*, int*, int*);
        // RTLD_NEXT skips this definition, so the call reaches GLFW's instead of recursing; the
        // static keeps the looked-up address.
        static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glfwGetWindowSize"));
        real(window, width, height);
    }
    window_size_depth--;
}
