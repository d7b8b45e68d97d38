// Internal: the render target drawing goes into, for the calls that follow
// where drawing goes (the camera's use of the drawing area's size).
#ifndef BATCH2D_RENDER_TARGET_BOUND_H
#define BATCH2D_RENDER_TARGET_BOUND_H

#include <batch2d/render_target.h>

// The target between begin_render_target and end_render_target; NULL while
// drawing goes to the window.
const RenderTarget* bound_render_target(void);

#endif
