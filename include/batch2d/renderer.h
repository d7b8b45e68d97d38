// renderer.h - the one draw call of the system, and the blend state it
// draws with.
#ifndef BATCH2D_RENDERER_H
#define BATCH2D_RENDERER_H

#include <stdint.h>

// Draws the first `count` vertices of the vertex array as triangles and
// leaves no vertex array bound.
void renderer_draw(uint32_t vao, int count);

// How a fragment of colour s and alpha sa is written over the colour d and
// alpha da already there. The default's alpha, sa*sa + da*(1-sa), is not
// what compositing a render target needs (sa + da*(1-sa)); the window never
// shows its alpha, so that matters off screen only.
typedef enum BlendMode {
    BLEND_ALPHA,         // rgb s*sa + d*(1-sa), alpha sa*sa + da*(1-sa): create_window's
    BLEND_ADDITIVE,      // rgb s*sa + d, alpha da: light, particles
    BLEND_MULTIPLY,      // rgb s*d + d*(1-sa), alpha da: shadows, tinting; exact
                         // for opaque and premultiplied sources, a shadow for black
    BLEND_PREMULTIPLIED, // rgb s + d*(1-sa), alpha sa + da*(1-sa): premultiplied images
    BLEND_NONE,          // rgb s, alpha sa: an opaque copy
    // rgb s*sa + d*(1-sa), alpha sa + da*(1-sa): straight-alpha drawing into
    // a render target cleared to transparent, which then holds premultiplied
    // colour and the true coverage; draw the target with BLEND_PREMULTIPLIED.
    BLEND_ALPHA_TARGET,
} BlendMode;

// Submits the batches that hold vertices (flush_pending), then sets the
// blend functions of `mode`, so the mode applies to what is drawn from the
// call on. Blending stays enabled; only the enumerators are accepted.
void set_blend_mode(BlendMode mode);

#endif
