// The draw call shared by every batch, and the blend state it draws with.
#include <batch2d/renderer.h>

#include <glad/gl.h>

#include "always_assert.h"
#include <batch2d/batch.h>
#include "gl_loaded.h"

void renderer_draw(uint32_t vao, int count)
{
    assert_gl_loaded();
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glBindVertexArray(0);
}

void set_blend_mode(BlendMode mode)
{
    always_assert(mode >= BLEND_ALPHA && mode <= BLEND_ALPHA_TARGET && "mode is not a BlendMode");
    assert_gl_loaded();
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
    glBlendFuncSeparate(f[0], f[1], f[2], f[3]);
}
