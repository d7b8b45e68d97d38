// Window scenarios that end the process.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

#include "init.h"
#include "probe.h"

// Reports on stderr, at exit, whether GLFW was left initialised.
static void report_glfw_state()
{
    static bool not_initialized = false;
    glfwSetErrorCallback([](int code, const char*) {
        if (code == GLFW_NOT_INITIALIZED)
            not_initialized = true;
    });
    glfwGetTime(); // fails with GLFW_NOT_INITIALIZED after glfwTerminate
    fprintf(stderr, not_initialized ? "glfw terminated\n" : "glfw initialized\n");
}

static ProbeScenario window_creation_fails{"window-creation-fails", [] {
                                               atexit(report_glfw_state);
                                               init_gl(9, 9); // no driver offers a 9.9 context
                                               create_window(100, 100, "probe");
                                           }};
