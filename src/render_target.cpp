// Render targets: offscreen framebuffers, binding them, and presenting one
// in the window.
#include <batch2d/render_target.h>

#include <GLFW/glfw3.h>
#include <glad/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "always_assert.h"
#include <batch2d/batch.h>
#include "gl_loaded.h"
#include "log.h"
#include "render_target_bound.h"
#include <batch2d/slibs.h>
#include "texture_object.h"
#include "texture_quads.h"
#include "texture_sizes.h"
#include "window_size.h"

namespace
{

// The bound target, and the caller's clip control to give back at the end.
RenderTarget* bound_target = NULL;
void (*binding_hook)(TargetBinding binding) = NULL;
GLint saved_clip_origin = GL_LOWER_LEFT;
GLint saved_clip_depth = GL_NEGATIVE_ONE_TO_ONE;

[[noreturn]] void fail_creation(int width, int height, const char* reason, int limit)
{
    if (limit > 0)
        fatal(stdout, -1, "[RenderTarget] Cannot create a %dx%d target: %s (%d)", width, height,
              reason, limit);
    fatal(stdout, -1, "[RenderTarget] Cannot create a %dx%d target: %s", width, height, reason);
}

// Where the target lands in a framebuffer of fb_width x fb_height: left
// column, top row (from the top), and size in pixels.
struct Placement {
    int x, top, width, height;
};

Placement place(const RenderTarget* target, int fb_width, int fb_height, PresentMode mode)
{
    Placement p{};
    if (mode == PRESENT_INTEGER_SCALE) {
        int scale = fb_width / target->width;
        if (fb_height / target->height < scale)
            scale = fb_height / target->height;
        if (scale < 1)
            scale = 1; // a smaller window shows the middle of the target
        p.width = target->width * scale;
        p.height = target->height * scale;
    } else {
        const double scale =
            fmin((double)fb_width / target->width, (double)fb_height / target->height);
        // At least a pixel a side: a very flat target (1000x1 in a small
        // window) would round to nothing, and window_to_target divide by it.
        p.width = (int)lround(target->width * scale);
        p.height = (int)lround(target->height * scale);
        if (p.width < 1)
            p.width = 1;
        if (p.height < 1)
            p.height = 1;
    }
    p.x = (fb_width - p.width) / 2;
    p.top = (fb_height - p.height) / 2;
    return p;
}

} // namespace

RenderTarget* create_render_target(int width, int height)
{
    assert_gl_loaded();
    if (width <= 0 || height <= 0)
        fail_creation(width, height, "width and height must be at least 1", 0);
    GLint max_texture = 0;
    GLint max_renderbuffer = 0;
    const bool fits = texture_fits(width, height, &max_texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_renderbuffer);
    if (!fits)
        fail_creation(width, height, "larger than GL_MAX_TEXTURE_SIZE", max_texture);
    if (width > max_renderbuffer || height > max_renderbuffer)
        fail_creation(width, height, "larger than GL_MAX_RENDERBUFFER_SIZE", max_renderbuffer);

    RenderTarget* target = (RenderTarget*)sl_calloc(1, sizeof(RenderTarget));
    target->width = width;
    target->height = height;
    glCreateTextures(GL_TEXTURE_2D, 1, &target->texture);
    if (!make_texture_storage(target->texture, GL_RGBA8, GL_NEAREST, width, height, true))
        fail_creation(width, height, "the GL could not allocate the texture's storage", 0);
    // Not a clear through the framebuffer: that would follow the caller's
    // scissor and colour mask.
    glClearTexImage(target->texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
    record_texture_size(target->texture, width, height);

    glCreateFramebuffers(1, &target->framebuffer);
    glNamedFramebufferTexture(target->framebuffer, GL_COLOR_ATTACHMENT0, target->texture, 0);
    if (glCheckNamedFramebufferStatus(target->framebuffer, GL_FRAMEBUFFER) !=
        GL_FRAMEBUFFER_COMPLETE)
        fail_creation(width, height, "the GL cannot draw into the texture", 0);
    log_line(stdout, "[RenderTarget %d] Created (%dx%d, texture %d)", (int)target->framebuffer,
             width, height, (int)target->texture);
    return target;
}

void begin_render_target(RenderTarget* target)
{
    assert_gl_loaded();
    always_assert(target != NULL && "target is null, was it made by create_render_target()?");
    always_assert(bound_target == NULL &&
                  "a render target is bound already, call end_render_target() first");
    flush_pending();
    glGetIntegerv(GL_CLIP_ORIGIN, &saved_clip_origin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &saved_clip_depth);
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glViewport(0, 0, target->width, target->height);
    record_viewport(target->width, target->height);
    // A window resize from now on leaves this viewport alone.
    hold_window_viewport(true);
    // The orthographic camera's top row lands in the texture's row 0.
    glClipControl(GL_UPPER_LEFT, (GLenum)saved_clip_depth);
    bound_target = target;
    texture_quads_target_texture = target->texture;
    if (binding_hook != NULL)
        binding_hook(TARGET_BOUND);
}

void end_render_target(void)
{
    assert_gl_loaded();
    always_assert(bound_target != NULL &&
                  "no render target is bound, call begin_render_target() first");
    if (binding_hook != NULL)
        binding_hook(TARGET_ENDING);
    flush_pending();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClipControl((GLenum)saved_clip_origin, (GLenum)saved_clip_depth);
    // The window's size now, which a resize may have changed meanwhile.
    hold_window_viewport(false);
    const WindowSize size = window_size(glfwGetCurrentContext());
    glViewport(0, 0, size.framebuffer_width, size.framebuffer_height);
    record_viewport(size.framebuffer_width, size.framebuffer_height);
    bound_target = NULL;
    texture_quads_target_texture = 0;
    if (binding_hook != NULL)
        binding_hook(TARGET_UNBOUND);
}

const RenderTarget* bound_render_target(void) { return bound_target; }

void set_render_target_hook(void (*hook)(TargetBinding binding)) { binding_hook = hook; }

void present_render_target(RenderTarget* target, Window window, PresentMode mode)
{
    assert_gl_loaded();
    always_assert(target != NULL && "target is null, was it made by create_render_target()?");
    always_assert((mode == PRESENT_INTEGER_SCALE || mode == PRESENT_FIT) &&
                  "mode is not a PresentMode");
    always_assert(bound_target == NULL &&
                  "present_render_target() inside a render target, call end_render_target() first");
    flush_pending();
    int fb_width = 0;
    int fb_height = 0;
    glfwGetFramebufferSize(window, &fb_width, &fb_height);
    GLfloat clear_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    glClearNamedFramebufferfv(0, GL_COLOR, 0, clear_colour);
    if (fb_width <= 0 || fb_height <= 0)
        return;
    const Placement p = place(target, fb_width, fb_height, mode);
    // GL rows run from the bottom: the target's row 0 (its top) goes to the
    // placement's top edge, so the destination's y runs downwards.
    const int top = fb_height - p.top;
    glBlitNamedFramebuffer(target->framebuffer, 0, 0, 0, target->width, target->height, p.x, top,
                           p.x + p.width, top - p.height, GL_COLOR_BUFFER_BIT,
                           mode == PRESENT_INTEGER_SCALE ? GL_NEAREST : GL_LINEAR);
}

vec2 window_to_target(RenderTarget* target, Window window, PresentMode mode, vec2 point)
{
    always_assert(target != NULL && "target is null, was it made by create_render_target()?");
    always_assert((mode == PRESENT_INTEGER_SCALE || mode == PRESENT_FIT) &&
                  "mode is not a PresentMode");
    int fb_width = 0;
    int fb_height = 0;
    int window_width = 0;
    int window_height = 0;
    glfwGetFramebufferSize(window, &fb_width, &fb_height);
    glfwGetWindowSize(window, &window_width, &window_height);
    if (fb_width <= 0 || fb_height <= 0 || window_width <= 0 || window_height <= 0)
        return vec2{-1.0f, -1.0f};
    const Placement p = place(target, fb_width, fb_height, mode);
    // Window units to framebuffer pixels (a scaled display has more pixels).
    const double x = (double)point.x * fb_width / window_width;
    const double y = (double)point.y * fb_height / window_height;
    return vec2{(float)((x - p.x) * target->width / p.width),
                (float)((y - p.top) * target->height / p.height)};
}
