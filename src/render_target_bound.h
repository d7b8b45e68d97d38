// Internal: the render target drawing goes into, for the calls that follow
// where drawing goes (the camera's use of the drawing area's size).
#ifndef BATCH2D_RENDER_TARGET_BOUND_H
#define BATCH2D_RENDER_TARGET_BOUND_H

#include <batch2d/render_target.h>

// The target between begin_render_target and end_render_target; NULL while
// drawing goes to the window.
const RenderTarget* bound_render_target(void);

// What begin_render_target and end_render_target tell a module above them
// (the clip stacks, which keep a stack per target) through a function that
// module installs, so that render targets call nothing above them.
typedef enum TargetBinding {
    TARGET_BOUND,   // begin_render_target, once the target is bound
    TARGET_ENDING,  // end_render_target, before anything is submitted or unbound
    TARGET_UNBOUND, // end_render_target, once the window is bound again
} TargetBinding;
void set_render_target_hook(void (*hook)(TargetBinding binding));

#endif
