// events.h - viewport tracking and keyboard polling for the window.
#ifndef BATCH2D_EVENTS_H
#define BATCH2D_EVENTS_H

#include <batch2d/init.h>

// GLFW framebuffer-size callback: keeps the viewport equal to the framebuffer.
void framebuffer_size_callback(Window window, int width, int height);
// Requests that the window close while Escape is held; call once per frame.
void process_input(Window window);

#endif
