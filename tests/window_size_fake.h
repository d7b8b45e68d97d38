// A stand-in for glfwGetWindowSize, linked only into the tests that use it:
// it takes the place of GLFW's own for the whole executable, the library's
// calls included.
#ifndef BATCH2D_TESTS_WINDOW_SIZE_FAKE_H
#define BATCH2D_TESTS_WINDOW_SIZE_FAKE_H

// While set, glfwGetWindowSize (which the library calls) reports 0 x 0, as
// for a minimised window, which X never reports; otherwise it asks GLFW.
void fake_zero_window_size(bool on);
// True while this thread is inside glfwGetWindowSize.
bool inside_window_size_query();
// How many times glfwGetWindowSize was called so far, by any caller.
long window_size_query_count();

#endif
