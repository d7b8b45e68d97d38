// init.h - the window, its GL 4.6 core context and GL debug output.
//
// Opens one GLFW window with a current GL context, loads the GL entry points
// through glad, sets the viewport and alpha blending that all drawing relies
// on, and switches on GL debug output. Failures here make drawing impossible,
// so they print one line and end the process with status -1 (255).
//
// The library keeps each window's size and its framebuffer's size as GLFW's
// size callbacks report them, so the camera and the viewport read them
// without asking the window system on every call. create_window installs
// both callbacks; a program that sets size callbacks of its own with GLFW
// calls these two from them, or the sizes kept go stale.
//
// Not here: input (events.h), destroying windows or terminating GLFW (the
// caller does that with glfwDestroyWindow and glfwTerminate).
#ifndef BATCH2D_INIT_H
#define BATCH2D_INIT_H

#include <glad/gl.h>

struct GLFWwindow;
typedef GLFWwindow* Window;

// True once GLFW is initialised and the context hints are set; never reset.
extern bool gl_initialized;

// --- start-up ---------------------------------------------------------------
// Initialises GLFW and asks for a major.minor core context in later windows.
void init_gl(int major, int minor);
// The depth and stencil bits of the default framebuffer of windows created
// from now on: 0 or more, or -1 (GLFW_DONT_CARE); anything else fails an
// assertion. Without a call GLFW's defaults stay (24 and 8 bits).
// set_window_buffers(0, 0) gives a window without them, which 2D drawing
// never uses and software rasterisers draw quads faster without; 3D drawing
// with a depth test (the perspective camera) needs the default.
void set_window_buffers(int depth_bits, int stencil_bits);
// Creates the window and makes its context current, loads GL, sets viewport
// and blending (set_blend_mode(BLEND_ALPHA)), records the window's sizes and
// installs the two size callbacks below. Runs init_gl(4, 6) first unless
// init_gl has already run.
Window create_window(int width, int height, const char* title);

// --- size callbacks ---------------------------------------------------------
// GLFW window-size callback: records the window's size in screen units, the
// size the camera maps (update_camera, world_to_screen, screen_to_world).
// A clip pushed in the window (clip.h) is mapped again with the new size.
void window_size_callback(Window window, int width, int height);
// GLFW framebuffer-size callback: records the framebuffer's size in pixels
// and keeps the viewport equal to it, and maps the window's clip again.
// While a render target is bound it only records the size: the viewport
// and scissor stay the target's, and end_render_target sets the window's
// from the sizes recorded.
void framebuffer_size_callback(Window window, int width, int height);

// The framebuffer's width over the window's, from the sizes kept: 1 on an
// ordinary display, 2 on one that doubles, 1 while the window has no area.
// The density for load_font_scaled, and the scale of clip rectangles.
float window_pixel_ratio(Window window);

// --- debug output -----------------------------------------------------------
// Turns on GL debug output for the current context (GL 4.3+), silences
// notifications and prints every other report through message_callback.
void enable_debugging(void);
// Prints one report as "[source] type (severity): id, message".
void GLAPIENTRY message_callback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 GLsizei length, const GLchar* message, const void* user_param);

#endif
