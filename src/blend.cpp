// The blend state: each mode's blend functions, and the mode in force.
#include <batch2d/blend.h>

#include <glad/gl.h>

#include "always_assert.h"
#include <batch2d/batch.h>
#include "gl_loaded.h"

// Switches the GL blend factors through a table indexed by mode, and remembers the mode so it can
// be read back without querying the GL.
static BlendMode mode_in_force = BLEND_ALPHA;

void set_blend_mode(BlendMode mode)
{
    always_assert(mode >= BLEND_ALPHA && mode <= BLEND_ALPHA_TARGET && "mode is not a BlendMode");
    assert_gl_loaded();
    // Queued vertices blend with the factors in force when they are submitted, so they must be
    // drawn before the factors change.
    flush_pending();
    // Source and destination factors, colour then alpha.
    static const GLenum factors[][4] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE},
        {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    };
    const GLenum* f = factors[mode];
    // Separate alpha factors matter when the target's alpha is kept: source alpha 0.5 over 1 gives
    // 0.25 + 0.5 = 0.75 with the first row, but 0.5 + 0.5 = 1 with the last.
    glBlendFuncSeparate(f[0], f[1], f[2], f[3]);
    mode_in_force = mode;
}

BlendMode current_blend_mode(void) { return mode_in_force; }
