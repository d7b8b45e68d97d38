// Keyboard polling.
#include <batch2d/events.h>

#include <GLFW/glfw3.h>

// Sets the window's close flag if Escape was down at the last GLFW event poll; closing is left to
// the caller.
void process_input(Window window)
{
    if (glfwGetKey(window, GLFW_KEY_ESCAPE) == GLFW_PRESS)
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}
