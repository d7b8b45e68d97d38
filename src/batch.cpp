// Render batches and the global batch list.
#include <batch2d/batch.h>

#include <glad/gl.h>

#include "always_assert.h"
#include "gl_loaded.h"
#include <batch2d/shaders.h>
#include <batch2d/slibs.h>

BatchList batches = {NULL, 0, 0};
DrawOrder batch_draw_order = DRAW_ORDER_BATCHES;
RenderBatch* batch_last_drawn = NULL;

RenderBatch* create_batch(size_t vert_size, uint32_t max_verts)
{
    assert_gl_loaded();
    RenderBatch* batch = (RenderBatch*)sl_calloc(1, sizeof(RenderBatch));
    sl_append(&batches, batch);

    glCreateBuffers(1, &batch->vbo);
    glCreateVertexArrays(1, &batch->vao);

    batch->vertex_size = vert_size;
    batch->max_vertices = max_verts;
    // Sized for the full capacity once: drawing never allocates.
    batch->vertices = sl_calloc(max_verts, vert_size);
    batch->vertex_ptr = batch->vertices;

    glNamedBufferStorage(batch->vbo, (GLsizeiptr)((uint64_t)vert_size * max_verts), NULL,
                         GL_DYNAMIC_STORAGE_BIT);
    return batch;
}

RenderBatch* create_primitive_batch(size_t vert_size, uint32_t max_verts, const char* vertex_path,
                                    const char* fragment_path, const int* attrib_counts,
                                    int attrib_count)
{
    RenderBatch* batch = create_batch(vert_size, max_verts);
    // Fragment first: the log lines of every primitive's set-up keep this order.
    uint32_t fragment = compile_shader(fragment_path, GL_FRAGMENT_SHADER);
    uint32_t vertex = compile_shader(vertex_path, GL_VERTEX_SHADER);
    batch->shader = load_shader_program(vertex, fragment, 0);
    for (int i = 0; i < attrib_count; i++)
        batch_add_attrib(batch, VertexAttrib{GL_FLOAT, sizeof(float), attrib_counts[i]});
    batch_bind_attribs(batch);
    return batch;
}

void batch_add_attrib(RenderBatch* batch, VertexAttrib attr) { sl_append(&batch->layout, attr); }

void batch_bind_attribs(RenderBatch* batch)
{
    size_t stride = 0;
    for (size_t i = 0; i < batch->layout.size; i++) {
        const VertexAttrib* attr = &batch->layout.data[i];
        // Always the floating-point format call: shaders get floats.
        glEnableVertexArrayAttrib(batch->vao, (GLuint)i);
        glVertexArrayAttribFormat(batch->vao, (GLuint)i, attr->count, (GLenum)attr->type, GL_FALSE,
                                  (GLuint)stride);
        glVertexArrayAttribBinding(batch->vao, (GLuint)i, 0);
        stride += (size_t)attr->count * attr->size;
    }
    glVertexArrayVertexBuffer(batch->vao, 0, batch->vbo, 0, (GLsizei)stride);
}

void renderer_draw(uint32_t vao, int count)
{
    assert_gl_loaded();
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glBindVertexArray(0);
}

void flush_batch(RenderBatch* batch)
{
    const uint32_t drawn = batch->vertex_count;
    batch->stats.total_verts += drawn;
    glUseProgram(batch->shader);
    if (batch->flush_callback != NULL)
        batch->flush_callback(batch);
    // Only the used part, always to the start of the buffer.
    glNamedBufferSubData(batch->vbo, 0,
                         (GLsizeiptr)((uint64_t)batch->vertex_count * batch->vertex_size),
                         batch->vertices);
    renderer_draw(batch->vao, (int)batch->vertex_count);
    batch->vertex_count = 0;
    batch->vertex_ptr = batch->vertices;
    glUseProgram(0);
    batch->stats.draw_calls += 1;
    batch->frame_stats.draw_calls += 1;
    batch->frame_stats.total_verts += drawn;
}

void flush(void)
{
    // The size is read anew each step: a callback may create batches.
    for (size_t i = 0; i < batches.size; i++) {
        RenderBatch* batch = batches.data[i];
        batch->stats.draw_calls = 0;
        batch->stats.total_verts = 0;
        flush_batch(batch);
        batch->last_frame = batch->frame_stats;
        batch->frame_stats = BatchStats{0, 0};
    }
}

void flush_pending(void)
{
    for (size_t i = 0; i < batches.size; i++)
        if (batches.data[i]->vertex_count > 0)
            flush_batch(batches.data[i]);
}

void batch_order_switch(RenderBatch* batch)
{
    // Only the last batch drawn into can hold vertices here (or any, right
    // after set_draw_order), so this submits at most what lies below the call.
    for (size_t i = 0; i < batches.size; i++) {
        RenderBatch* other = batches.data[i];
        if (other != batch && other->vertex_count > 0)
            flush_batch(other);
    }
    batch_last_drawn = batch;
}

void set_draw_order(DrawOrder order)
{
    always_assert((order == DRAW_ORDER_BATCHES || order == DRAW_ORDER_CALLS) &&
                  "order is not a DrawOrder");
    flush_pending();
    batch_draw_order = order;
    batch_last_drawn = NULL;
}
