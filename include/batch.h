// batch.h - render batches: vertices collected on the CPU, submitted with one
// upload and one draw call.
//
// A batch owns a CPU vertex array, a GL vertex buffer of the same capacity and
// a vertex array describing its layout. Its owner writes vertices straight
// into the array through `vertex_ptr` and bumps `vertex_count`; there is no
// append call. Every batch registers itself in the global `batches` list and
// is never removed; `flush` submits all of them in creation order.
//
// Lifecycle, for the owner of a batch:
//   create_batch -> set shader (and data, flush_callback) -> batch_add_attrib
//   per attribute -> batch_bind_attribs -> per shape: batch_needs_flush ?
//   flush_batch, then write -> once per frame: flush.
//
// Not here: destroying batches, index buffers, sorting. Nothing is freed.
// All calls need the current GL 4.6 context; buffers and vertex arrays are
// handled with direct state access, so no binding leaks out.
#ifndef BATCH2D_BATCH_H
#define BATCH2D_BATCH_H

#include <stddef.h>
#include <stdint.h>

#include "vertex.h"

// Submissions and submitted vertices since the last reset by `flush`.
typedef struct BatchStats {
    uint32_t draw_calls;
    uint32_t total_verts;
} BatchStats;

typedef struct RenderBatch RenderBatch;
// Owner's hook, run at every submission with the program already current.
typedef void (*BatchFlushCallback)(RenderBatch* batch);

struct RenderBatch {
    uint32_t vbo;          // GPU vertex storage for max_vertices vertices
    uint32_t vao;          // attribute layout, vbo at buffer binding 0
    uint32_t shader;       // program that draws the batch; set by the owner
    void* vertices;        // CPU vertex array, max_vertices * vertex_size bytes
    void* vertex_ptr;      // write cursor: the next free vertex
    size_t vertex_size;    // bytes per vertex
    uint32_t vertex_count; // vertices written since the last submission
    uint32_t max_vertices; // capacity in vertices
    VertexLayout layout;   // attributes in location order
    BatchStats stats;
    void* data;                        // the owner's; never touched here
    BatchFlushCallback flush_callback; // NULL for none
};

// Growable array of every batch ever created, in creation order.
typedef struct BatchList {
    RenderBatch** data;
    size_t size;
    size_t capacity;
} BatchList;

extern BatchList batches;

// Creates and registers an empty batch of max_verts vertices of vert_size bytes.
RenderBatch* create_batch(size_t vert_size, uint32_t max_verts);
// Appends an attribute at the next location of the batch's layout.
void batch_add_attrib(RenderBatch* batch, VertexAttrib attr);
// Describes the layout to the batch's vertex array (offsets, stride, binding 0).
void batch_bind_attribs(RenderBatch* batch);
// True when vertex_add more vertices would reach the batch's capacity.
// Inline: it runs once per shape on the drawing paths.
inline bool batch_needs_flush(RenderBatch* batch, uint32_t vertex_add)
{
    // >=, not >: a batch filled by this rule never holds max_vertices.
    uint32_t total = batch->vertex_count + vertex_add;
    return (uint64_t)total * batch->vertex_size >=
           (uint64_t)batch->max_vertices * batch->vertex_size;
}
// Submits the batch (upload of the used bytes, one draw) and empties it.
void flush_batch(RenderBatch* batch);
// Resets every batch's stats, then submits every batch in creation order.
void flush(void);

#endif
