// Internal: the window sizes the library keeps from GLFW's size callbacks,
// read by the camera and the viewport instead of a query to the window
// system per call.
#ifndef BATCH2D_WINDOW_SIZE_H
#define BATCH2D_WINDOW_SIZE_H

#include <batch2d/init.h>

typedef struct WindowSize {
    int width, height;                         // screen units: the camera's
    int framebuffer_width, framebuffer_height; // pixels: the viewport's
} WindowSize;

// The sizes last recorded for a window create_window made; for any other
// window, GLFW's answer now.
WindowSize window_size(Window window);

// While held, framebuffer_size_callback only records the new size and
// leaves the viewport alone: a bound render target owns it.
void hold_window_viewport(bool held);

// The viewport's size in framebuffer pixels as the library last set it (the
// window's framebuffer, or a bound render target); 0 x 0 before any window.
// Every glViewport of the library records it.
void record_viewport(int width, int height);
void current_viewport(int* width, int* height);

// Called by both size callbacks once they have recorded a window's new
// sizes, for a module above init (the clip stacks) that follows them; a
// function that module installs, so that init calls nothing above it.
void set_window_resize_hook(void (*hook)(Window window));

#endif
