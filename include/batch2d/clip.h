// clip.h - clip rectangles: drawing limited to a rectangle, nested as a stack.
//
// A clip is state that applies from the call on, as a blend mode does:
// push_clip_rect and pop_clip_rect first submit every batch that holds
// vertices (flush_pending), so pending geometry keeps the clip it was drawn
// under, and what is drawn after the call is limited to the new clip: every
// primitive and batch, and any GL drawing of the caller's own.
//
// Units: a rectangle is x, y, width, height in the units of the drawing
// calls and of the cursor, window units with y down from the top-left; while
// a render target is bound, the target's texels, y down from its row 0.
// Window units become framebuffer pixels through the framebuffer/window
// ratio (window_pixel_ratio), so a clip covers the same part of the window
// on a scaled display; the default framebuffer counts its rows from the
// bottom and is flipped for it, a render target is not (the library draws
// into targets upper-left). The clip keeps its window units when the window
// is resized: the size callbacks map it again with the new sizes.
//
// Edges: each edge goes to the nearest pixel boundary, a half to the lower
// one, so a pixel is inside when its centre is (left <= centre < right, as
// quads fill pixels): a rectangle on whole units is exact at scale 1, and
// filling a clip's own rectangle with a quad draws exactly its pixels. An
// empty intersection draws nothing.
//
// Stacks: the window has one, and a bound render target one of its own:
// begin_render_target starts with no clip, whatever the window's, and
// end_render_target puts the window's back. A target's clips are popped
// before end_render_target (it fails an assertion otherwise).
//
// The GL's scissor test does the clipping. The caller's scissor state is
// left as found in this sense: while no clip is pushed the library never
// touches it, and the first push of a stack saves the scissor test and box
// the caller had, which its last pop puts back (so does begin_render_target
// while the window has clips). Between them the scissor is the library's: a
// glScissor of the caller's is overwritten by the next push, pop or resize.
// Since the GL's scissor limits clears and copies too, glClear under a clip
// clears only the clip's pixels, and present_render_target clears and copies
// only inside the window's clip; with no clip both reach the whole window
// (or whatever scissor the caller set).
//
// Not here: rotated clips (world_rect_to_screen gives the box around one),
// clipping by a shape, or a stack per window when several exist (the clip
// maps through the current context's window).
#ifndef BATCH2D_CLIP_H
#define BATCH2D_CLIP_H

#include <batch2d/camera.h>
#include <batch2d/init.h>
#include <batch2d/vecmath.h>

// Clips a stack holds at most: a 33rd push fails an assertion.
#define CLIP_STACK_DEPTH 32

// Submits what is pending, then limits drawing to rect = (x, y, width,
// height) intersected with the clip in force. Every component must be
// finite; a negative width or height is an empty rectangle.
void push_clip_rect(vec4 rect);
// Submits what is pending, then restores the clip in force before the
// matching push (none after the outermost: the caller's scissor state).
// Popping an empty stack fails an assertion.
void pop_clip_rect(void);
// The clip in force, in the same units, within the window or the bound
// target as large as it is now: the whole of it when no clip is pushed,
// width and height 0 when the intersection is empty.
vec4 current_clip_rect(void);

// The drawing area's bounding box (window units, y down; a bound target's
// texels) of world_rect = (x, y, width, height) as the orthographic camera
// shows it, for a clip that follows the camera: the exact rectangle at
// rotation 0, else the box around the turned one, which the clip then lets
// through whole. The camera's fields are read as update_camera would apply
// them; the perspective camera fails world_to_screen's assertion.
vec4 world_rect_to_screen(const Camera* camera, Window window, vec4 world_rect);

#endif
