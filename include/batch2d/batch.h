// batch.h - render batches: vertices collected on the CPU, submitted with one
// upload and one draw call.
//
// A batch owns a CPU vertex array, a GL vertex buffer of the same capacity and
// a vertex array describing its layout. Its owner takes room for a shape's
// vertices with batch_reserve, which moves `vertex_ptr` and `vertex_count`
// past them, and writes them straight into the array at the cursor it
// returns. Every batch registers itself in the global `batches` list and is
// never removed; `flush` submits all of them in creation order. Under
// DRAW_ORDER_CALLS (set_draw_order) the reserve step also submits the other
// batches first whenever drawing moves to another batch, so what is drawn
// later lies on top whatever batch holds it.
//
// Lifecycle, for the owner of a batch:
//   create_primitive_batch (or create_batch -> set shader -> batch_add_attrib
//   per attribute -> batch_bind_attribs) -> set data and flush_callback ->
//   per shape: batch_reserve, then write through the cursor it returns ->
//   once per frame: flush.
//
// Not here: destroying batches, index buffers, sorting. Nothing is freed.
// All calls need the current GL 4.6 context; buffers and vertex arrays are
// handled with direct state access, so no binding leaks out.
#ifndef BATCH2D_BATCH_H
#define BATCH2D_BATCH_H

#include <stddef.h>
#include <stdint.h>

#include <batch2d/vertex.h>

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
    BatchStats frame_stats;            // submissions since the end of the last flush
    BatchStats last_frame;             // frame_stats as the last flush left them: its frame's
    void* data;                        // the owner's; never touched here
    BatchFlushCallback flush_callback; // NULL for none
};

// When batches submit relative to each other.
typedef enum DrawOrder {
    DRAW_ORDER_BATCHES, // the default: every batch at flush, in creation order
    DRAW_ORDER_CALLS,   // drawing into a batch first submits the others holding
                        // vertices: a later call lies on top whatever drew it
} DrawOrder;

// Growable array of every batch ever created, in creation order.
typedef struct BatchList {
    RenderBatch** data;
    size_t size;
    size_t capacity;
} BatchList;

extern BatchList batches;

// Internal, not API: the order in effect, and under DRAW_ORDER_CALLS the batch
// drawn into last (NULL right after set_draw_order). Here only because the
// inline batch_reserve reads them; set_draw_order is the one that sets them.
extern DrawOrder batch_draw_order;
extern RenderBatch* batch_last_drawn;

// Creates and registers an empty batch of max_verts vertices of vert_size bytes.
RenderBatch* create_batch(size_t vert_size, uint32_t max_verts);
// A primitive's batch in one step: create_batch, then its program from
// fragment_path and vertex_path (compiled in that order), then one float
// attribute per entry of attrib_counts (components, 1 to 4) at locations 0,
// 1, ... and batch_bind_attribs. Fatal as compile_shader and
// load_shader_program are.
RenderBatch* create_primitive_batch(size_t vert_size, uint32_t max_verts, const char* vertex_path,
                                    const char* fragment_path, const int* attrib_counts,
                                    int attrib_count);
// Appends an attribute at the next location of the batch's layout.
void batch_add_attrib(RenderBatch* batch, VertexAttrib attr);
// Describes the layout to the batch's vertex array (offsets, stride, binding 0).
void batch_bind_attribs(RenderBatch* batch);
// True when vertex_add more vertices would reach the batch's capacity: the
// rule of when a batch submits, stated here once. >=, not >: a batch filled
// by it never holds max_vertices. The sum is 64-bit, so no count wraps.
// Inline: it runs once per shape on the drawing paths.
inline bool batch_needs_flush(const RenderBatch* batch, uint32_t vertex_add)
{
    return (uint64_t)batch->vertex_count + vertex_add >= batch->max_vertices;
}
// The vertices that fit before a submission: the most n for which
// batch_needs_flush(batch, n) is false (the rule above solved for n), 0 when
// not one more fits. After a submission it is max_vertices - 1.
inline uint32_t batch_room(const RenderBatch* batch)
{
    const uint64_t with_one = (uint64_t)batch->vertex_count + 1;
    return with_one < batch->max_vertices ? (uint32_t)(batch->max_vertices - with_one) : 0;
}
// The draw call of every submission: the first `count` vertices of the
// vertex array as triangles, leaving no vertex array bound. flush_batch
// makes it; a caller's own vertex array may use it too.
void renderer_draw(uint32_t vao, int count);
// Submits the batch (upload of the used bytes, one draw) and empties it.
void flush_batch(RenderBatch* batch);
// The call-order step of batch_reserve when it changes batch: submits every
// other batch that holds vertices, in creation order, and makes `batch` the
// last drawn. Out of line: it runs once per change of primitive.
void batch_order_switch(RenderBatch* batch);
// The one reserve step of every drawing path: submits the batch first when
// n more vertices would reach its capacity, then hands out room for n
// vertices (vertex_ptr and vertex_count move past them) and returns where
// they start. The caller writes all n, vertex_size bytes apart, before
// anything else can submit the batch. No shape may have more vertices than
// fit in an empty batch. Under DRAW_ORDER_CALLS, drawing into another batch
// than the last one first submits what the others hold (batch_order_switch),
// so under that order only the last batch drawn into holds vertices.
inline void* batch_reserve(RenderBatch* batch, uint32_t n)
{
    if (batch_draw_order == DRAW_ORDER_CALLS && batch != batch_last_drawn)
        batch_order_switch(batch);
    if (batch_needs_flush(batch, n))
        flush_batch(batch);
    char* cursor = (char*)batch->vertex_ptr;
    batch->vertex_ptr = cursor + (size_t)n * batch->vertex_size;
    batch->vertex_count += n;
    return cursor;
}
// Resets every batch's stats, then submits every batch in creation order;
// each batch's frame_stats then become its last_frame and start again at 0.
void flush(void);
// Submits every batch that holds vertices, in creation order, leaving empty
// ones and the stats' reset to flush: what state calls run first, so that
// pending geometry is drawn with the state it was drawn under.
void flush_pending(void);
// Submits what is pending (flush_pending), then draws in `order` from the
// call on; only the two enumerators are accepted.
void set_draw_order(DrawOrder order);

#endif
