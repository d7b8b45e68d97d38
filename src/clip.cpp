// Clip rectangles: a stack for the window and one for the bound render
// target, each clip mapped to the GL scissor box of the framebuffer drawn
// into.
#include <batch2d/clip.h>

#include <GLFW/glfw3.h>
#include <glad/gl.h>

#include <cmath>

#include "always_assert.h"
#include <batch2d/batch.h>
#include "gl_loaded.h"
#include "render_target_bound.h"
#include "window_size.h"

namespace
{

// A clip's edges in its units, x0 <= x1 and y0 <= y1. Doubles: an edge
// x + width of two floats is exact, so a rectangle on whole units, or on
// any float, keeps its edges.
struct Edges {
    double x0, y0, x1, y1;
};

struct ClipStack {
    Edges clips[CLIP_STACK_DEPTH]; // each already intersected with those below
    int depth;
    // The caller's scissor test and box, saved by the first push.
    GLboolean caller_enabled;
    GLint caller_box[4];
};

ClipStack window_clips = {};
ClipStack target_clips = {};

ClipStack* clips_in_force()
{
    return bound_render_target() != NULL ? &target_clips : &window_clips;
}

Edges intersect(const Edges& a, const Edges& b)
{
    Edges e = {fmax(a.x0, b.x0), fmax(a.y0, b.y0), fmin(a.x1, b.x1), fmin(a.y1, b.y1)};
    // Empty in either direction: empty in both.
    if (e.x1 <= e.x0 || e.y1 <= e.y0) {
        e.x1 = e.x0;
        e.y1 = e.y0;
    }
    return e;
}

// Where drawing goes: its size in clip units, its framebuffer's in pixels,
// and whether the framebuffer's rows count from the bottom.
struct Area {
    double width, height;
    int pixels_wide, pixels_high;
    bool rows_from_bottom;
};

Area drawing_area()
{
    const RenderTarget* target = bound_render_target();
    if (target != NULL)
        return Area{(double)target->width, (double)target->height, target->width, target->height,
                    false};
    const WindowSize s = window_size(glfwGetCurrentContext());
    return Area{(double)s.width, (double)s.height, s.framebuffer_width, s.framebuffer_height, true};
}

// An edge in pixels: the nearest pixel boundary, a half going to the lower
// one (a pixel is inside when its centre is), kept within 0..limit.
// Monotonic, so an edge pair in order stays in order.
int pixel_edge(double units, double ratio, int limit)
{
    const double p = ceil(units * ratio - 0.5);
    return p <= 0.0 ? 0 : p >= (double)limit ? limit : (int)p;
}

void set_scissor(const Edges& e)
{
    const Area a = drawing_area();
    // A window without area (minimised) has no pixels to clip either.
    const double rx = a.width > 0.0 ? a.pixels_wide / a.width : 1.0;
    const double ry = a.height > 0.0 ? a.pixels_high / a.height : 1.0;
    const int left = pixel_edge(e.x0, rx, a.pixels_wide);
    const int right = pixel_edge(e.x1, rx, a.pixels_wide);
    const int top = pixel_edge(e.y0, ry, a.pixels_high);
    const int bottom = pixel_edge(e.y1, ry, a.pixels_high);
    glScissor(left, a.rows_from_bottom ? a.pixels_high - bottom : top, right - left, bottom - top);
}

void restore_caller_scissor(const ClipStack* s)
{
    glScissor(s->caller_box[0], s->caller_box[1], s->caller_box[2], s->caller_box[3]);
    if (!s->caller_enabled)
        glDisable(GL_SCISSOR_TEST);
}

// A target starts with no clip, so the scissor goes back to the caller's
// while the window has clips; at its end the window's clip, if any, comes
// back, mapped with the window's sizes now. A target's own clips must be
// popped before it ends.
void follow_target_binding(TargetBinding binding)
{
    switch (binding) {
    case TARGET_BOUND:
        target_clips.depth = 0;
        if (window_clips.depth > 0)
            restore_caller_scissor(&window_clips);
        break;
    case TARGET_ENDING:
        // The report shows the hint as written: one string, unbroken.
        // clang-format off
        always_assert(target_clips.depth == 0 && "clip rects pushed in the render target, pop_clip_rect() before end_render_target()");
        // clang-format on
        break;
    case TARGET_UNBOUND:
        if (window_clips.depth == 0)
            return;
        glEnable(GL_SCISSOR_TEST);
        set_scissor(window_clips.clips[window_clips.depth - 1]);
        break;
    }
}

// After a resize the window's clip, if any, is mapped again while drawing
// goes into that window: it keeps its window units.
void follow_window_resize(Window window)
{
    if (window_clips.depth > 0 && bound_render_target() == NULL &&
        window == glfwGetCurrentContext())
        set_scissor(window_clips.clips[window_clips.depth - 1]);
}

} // namespace

void push_clip_rect(vec4 rect)
{
    assert_gl_loaded();
    always_assert(std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.z) &&
                  std::isfinite(rect.w) && "clip rect must be finite");
    // Until a first clip there is nothing for targets and resizes to follow.
    set_render_target_hook(follow_target_binding);
    set_window_resize_hook(follow_window_resize);
    ClipStack* s = clips_in_force();
    always_assert(s->depth < CLIP_STACK_DEPTH &&
                  "clip stack full (CLIP_STACK_DEPTH), is a pop_clip_rect() missing?");
    flush_pending();
    const Edges own = {rect.x, rect.y, (double)rect.x + fmax(rect.z, 0.0),
                       (double)rect.y + fmax(rect.w, 0.0)};
    Edges e = own;
    if (s->depth > 0) {
        e = intersect(own, s->clips[s->depth - 1]);
    } else {
        s->caller_enabled = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, s->caller_box);
        if (!s->caller_enabled)
            glEnable(GL_SCISSOR_TEST);
    }
    s->clips[s->depth++] = e;
    set_scissor(e);
}

void pop_clip_rect(void)
{
    assert_gl_loaded();
    ClipStack* s = clips_in_force();
    always_assert(s->depth > 0 && "clip stack empty, pop_clip_rect() without push_clip_rect()");
    flush_pending();
    s->depth--;
    if (s->depth > 0)
        set_scissor(s->clips[s->depth - 1]);
    else
        restore_caller_scissor(s);
}

vec4 current_clip_rect(void)
{
    assert_gl_loaded();
    const Area a = drawing_area();
    Edges e = {0.0, 0.0, a.width, a.height};
    const ClipStack* s = clips_in_force();
    if (s->depth > 0)
        e = intersect(e, s->clips[s->depth - 1]);
    return vec4{(float)e.x0, (float)e.y0, (float)(e.x1 - e.x0), (float)(e.y1 - e.y0)};
}

vec4 world_rect_to_screen(const Camera* camera, Window window, vec4 world_rect)
{
    // Checked here too, so that a report names this call.
    always_assert(camera != NULL && camera->projection == CAMERA_ORTHOGRAPHIC &&
                  "screen and world map through the orthographic projection only");
    const float x1 = world_rect.x + world_rect.z;
    const float y1 = world_rect.y + world_rect.w;
    const vec2 corners[4] = {
        world_to_screen(camera, window, vec2{world_rect.x, world_rect.y}),
        world_to_screen(camera, window, vec2{x1, world_rect.y}),
        world_to_screen(camera, window, vec2{world_rect.x, y1}),
        world_to_screen(camera, window, vec2{x1, y1}),
    };
    vec2 lo = corners[0];
    vec2 hi = corners[0];
    for (const vec2& c : corners) {
        lo = vec2{fminf(lo.x, c.x), fminf(lo.y, c.y)};
        hi = vec2{fmaxf(hi.x, c.x), fmaxf(hi.y, c.y)};
    }
    return vec4{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}
