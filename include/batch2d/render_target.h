// render_target.h - drawing into offscreen textures, and presenting one in
// the window pixel-perfect.
//
// A render target is a framebuffer with one RGBA8 colour texture. Between
// begin_render_target and end_render_target every batch submission draws
// into it; both calls first submit what is pending, so geometry goes where
// it was drawn. Camera matrices for a target come from the camera calls:
// use_camera, which inside a target takes the target's size, or
// update_camera_size(camera, target->width, target->height) and then
// upload_camera, which submits what was drawn under the camera before.
//
// Upright: while a target is bound, window coordinates have their origin at
// the top-left (glClipControl), so with the orthographic camera the
// picture's top row is the texture's row 0, as in a loaded image.
// draw_texture shows a target as it was drawn, and save_render_target
// writes it top row first without flipping. The GL negates its facing
// computation under that origin, so a triangle faces the same way in a
// target as in the window: face culling (the library never enables it)
// keeps the same triangles in both, with no glFrontFace swap.
//
// A target's own texture cannot be drawn while that target is bound: the
// draw would sample the texels it writes (a feedback loop, undefined in GL),
// so the textured call fails an assertion; end_render_target first.
//
// Blending into a target: its alpha is kept with the colour, and a picture
// composited through a target cleared to (0, 0, 0, 0) equals the same
// drawing made directly when straight colours and images are drawn into the
// target with BLEND_ALPHA_TARGET (or premultiplied colours, rgb times alpha,
// with BLEND_PREMULTIPLIED), and the target itself is drawn with
// BLEND_PREMULTIPLIED. BLEND_ALPHA into a transparent target stores alpha
// squared, which composites too light; into an opaque target (cleared with
// alpha 1) every mode works as it does in the window.
//
// Targets keep their size, contents and viewport when the window is resized,
// bound or not; they are never freed. Set-up failures (a size <= 0 or beyond what the GL holds)
// print one line and end the process with status -1 (255), as
// create_window's do.
#ifndef BATCH2D_RENDER_TARGET_H
#define BATCH2D_RENDER_TARGET_H

#include <stdint.h>

#include <batch2d/init.h>
#include <batch2d/textures.h>
#include <batch2d/vecmath.h>

typedef struct RenderTarget {
    uint32_t framebuffer; // GL framebuffer name
    Texture texture;      // its colour: drawable by every textured call, nearest filtering at first
    int width;            // in texels
    int height;
} RenderTarget;

// How present_render_target places a target in the window.
typedef enum PresentMode {
    PRESENT_INTEGER_SCALE, // largest whole scale that fits (at least 1), nearest filtering
    PRESENT_FIT,           // largest scale keeping the aspect ratio, linear filtering; at
                           // least a pixel a side (a 1000x1 target in a small window)
} PresentMode;

// A target of width x height texels, cleared to (0, 0, 0, 0).
RenderTarget* create_render_target(int width, int height);
// Submits pending batches, then draws into the target with a viewport of
// its size and no clip (clip.h: the target's own clip stack starts empty,
// the window's waits). Fails an assertion inside another
// begin_render_target.
void begin_render_target(RenderTarget* target);
// Submits pending batches, then draws into the window again, with the
// viewport of its framebuffer size (recorded by framebuffer_size_callback,
// a resize while the target was bound included) and the window's clip
// again. Fails an assertion while a clip pushed in the target is in force.
void end_render_target(void);
// Submits pending batches, clears the window with the clear colour, then
// copies the target (alpha included, no blending) into it, centred and
// scaled by `mode`: bars of the clear colour around. Outside any target.
// Both the clear and the copy stay inside the window's clip, if one is
// pushed, as glClear does.
void present_render_target(RenderTarget* target, Window window, PresentMode mode);
// A point in window coordinates (the cursor's) as texel coordinates of the
// target presented with `mode`: floor() of it is the texel under the point;
// values outside 0..width, 0..height lie in the bars. (-1, -1) while the
// window has no area.
vec2 window_to_target(RenderTarget* target, Window window, PresentMode mode, vec2 point);

#endif
