// Internal: what the calls that change where drawing goes, or the size of
// the window, tell the clip stacks.
#ifndef BATCH2D_CLIP_HOOKS_H
#define BATCH2D_CLIP_HOOKS_H

#include <batch2d/init.h>

// True while the stack drawing goes into (the bound target's, else the
// window's) holds a clip.
bool clip_rects_pushed(void);
// begin_render_target, once the target is bound: the target starts with no
// clip, so the scissor goes back to the caller's while the window has clips.
void clip_target_begun(void);
// end_render_target, once the window is bound again: the window's clip, if
// any, mapped with the window's sizes now.
void clip_target_ended(void);
// The size callbacks, after recording the new sizes: the window's clip, if
// any, mapped again while drawing goes into that window.
void clip_window_resized(Window window);

#endif
