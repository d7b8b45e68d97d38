// blend.h - the blend state drawing uses, set as a mode that applies from
// the call on.
#ifndef BATCH2D_BLEND_H
#define BATCH2D_BLEND_H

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
// call on, and records it as the mode in force. Blending stays enabled;
// only the enumerators are accepted. create_window sets BLEND_ALPHA
// through this call.
void set_blend_mode(BlendMode mode);
// The mode the last set_blend_mode set (BLEND_ALPHA before any). Blend
// functions the caller sets with GL directly are not seen here.
BlendMode current_blend_mode(void);

#endif
