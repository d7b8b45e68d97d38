// Framebuffer-size callback and keyboard polling.
#include <batch2d/events.h>

#include <GLFW/glfw3.h>

#include "gl_loaded.h"

void framebuffer_size_callback(Window window, int width, int height)
{
    (void)window;
    assert_gl_loaded();
    glViewport(0, 0, width, height);
}

void process_input(Window window)
{
    if (glfwGetKey(window, GLFW_KEY_ESCAPE) == GLFW_PRESS)
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}
