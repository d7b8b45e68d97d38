// Render batches: creation, attribute layouts, the flush test, submission
// (GL call order, buffer contents, counters, hooks), the global list, and
// the draw order over interleaved primitives (call order against batch
// order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <batch2d/batch.h>
#include "gl_trace.h"
#include <batch2d/quad.h>
#include <batch2d/shaders.h>
#include "support.h"
#include "support_view.h"
#include <batch2d/text.h>
#include <batch2d/textures.h>

// --- helpers -----------------------------------------------------------------

using Calls = std::vector<std::string>;

// A linked program that draws float3 positions in a float4 colour; its log
// lines are not what these tests are about.
static uint32_t colour_program()
{
    // The lambda fills this through its reference capture, so the handle outlives capture_stdout,
    // whose own result is dropped. Locations 0 and 1 in the vertex shader fit layouts that add
    // float3 first and float4 second, because batch_bind_attribs numbers attributes by their index
    // in the layout.
    uint32_t program = 0;
    capture_stdout([&] {
        program = load_shader_program(compile_shader_text("colour.vert",
                                                          "#version 460 core\n"
                                                          "layout(location = 0) in vec3 position;\n"
                                                          "layout(location = 1) in vec4 colour;\n"
                                                          "out vec4 v_colour;\n"
                                                          "void main() {\n"
                                                          "    v_colour = colour;\n"
                                                          "    gl_Position = vec4(position, 1.0);\n"
                                                          "}\n",
                                                          GL_VERTEX_SHADER),
                                      compile_shader_text("colour.frag",
                                                          "#version 460 core\n"
                                                          "in vec4 v_colour;\n"
                                                          "out vec4 frag;\n"
                                                          "void main() { frag = v_colour; }\n",
                                                          GL_FRAGMENT_SHADER),
                                      0);
    });
    return program;
}

// The fields are component type, bytes per component and component count, so an attribute takes
// size * count bytes of a vertex: float3 takes 4 * 3 = 12.
static const VertexAttrib float1 = {GL_FLOAT, sizeof(float), 1};
static const VertexAttrib float2 = {GL_FLOAT, sizeof(float), 2};
static const VertexAttrib float3 = {GL_FLOAT, sizeof(float), 3};
static const VertexAttrib float4 = {GL_FLOAT, sizeof(float), 4};

// Writes n vertices the way an owner does: at the cursor, then count += n.
static void write_vertices(RenderBatch* batch, uint32_t n, uint8_t first_byte)
{
    // Byte i of vertex v is first_byte + v * vertex_size + i, cut to 8 bits, so neighbouring bytes
    // differ and a shifted upload shows up. With first_byte 0x10 and 8-byte vertices, the last
    // byte of vertex 3 is 16 + 24 + 7 = 47. Nothing checks capacity here: the caller must keep the
    // total within max_vertices.
    for (uint32_t v = 0; v < n; v++) {
        uint8_t* vertex = (uint8_t*)batch->vertex_ptr;
        for (size_t i = 0; i < batch->vertex_size; i++)
            vertex[i] = (uint8_t)(first_byte + v * batch->vertex_size + i);
        // The cursor is an untyped pointer, so it has to be advanced in bytes through the uint8_t
        // pointer.
        batch->vertex_ptr = vertex + batch->vertex_size;
    }
    // Cursor and count must move together: the cursor says where the next vertex goes, while a
    // submission takes its upload size and draw count from vertex_count alone.
    batch->vertex_count += n;
}

static std::vector<uint8_t> buffer_bytes(uint32_t vbo, size_t size)
{
    // Reads back what GL really stores. The buffer must hold at least size bytes, since GL rejects
    // a read past the end and would leave the zeros of the fresh vector in place.
    std::vector<uint8_t> bytes(size);
    glGetNamedBufferSubData(vbo, 0, (GLsizeiptr)size, bytes.data());
    return bytes;
}

// The GL calls of one submission of batch without callback.
static Calls submission(const RenderBatch* batch, uint32_t count)
{
    // The count is a parameter because the tests build this list after the flush, when
    // batch->vertex_count is already 0 again. A count of 0 still gives all six calls, with an
    // upload of 0 bytes.
    return {
        gl_call("glUseProgram", batch->shader),
        gl_call("glNamedBufferSubData", batch->vbo, 0, (uint64_t)count * batch->vertex_size,
                batch->vertices),
        gl_call("glBindVertexArray", batch->vao),
        gl_call("glDrawArrays", GL_TRIANGLES, 0, count),
        gl_call("glBindVertexArray", 0),
        gl_call("glUseProgram", 0),
    };
}

// --- creation ----------------------------------------------------------------

TEST(Batch, CreateMakesBufferAndArrayThenFullImmutableStorage)
{
    test_window();
    struct Case {
        size_t vertex_size;
        uint32_t max_vertices;
    } cases[] = {{28, 100}, {40, 2500}, {8, 1}};
    for (const Case& c : cases) {
        trace_begin();
        RenderBatch* batch = create_batch(c.vertex_size, c.max_vertices);
        Calls calls = trace_end();
        ASSERT_NE(batch, nullptr);
        SCOPED_TRACE(c.vertex_size);
        uint64_t bytes = (uint64_t)c.vertex_size * c.max_vertices;
        // The expected arguments are the addresses of the batch's own vbo and vao fields, so
        // create_batch has to let GL write the names straight into the final object, not into
        // locals copied later. GL_DYNAMIC_STORAGE_BIT is what allows glNamedBufferSubData on
        // immutable storage; without it each upload would be a GL error.
        EXPECT_EQ(calls, (Calls{
                             gl_call("glCreateBuffers", 1, &batch->vbo),
                             gl_call("glCreateVertexArrays", 1, &batch->vao),
                             gl_call("glNamedBufferStorage", batch->vbo, bytes, nullptr,
                                     GL_DYNAMIC_STORAGE_BIT),
                         }));

        // Creation appends, so the newest batch is the last entry however many came before it in
        // this loop.
        EXPECT_EQ(batches.data[batches.size - 1], batch);
        EXPECT_NE(batch->vbo, 0u);
        EXPECT_NE(batch->vao, 0u);
        EXPECT_EQ(batch->shader, 0u);
        EXPECT_EQ(batch->vertex_size, c.vertex_size);
        EXPECT_EQ(batch->max_vertices, c.max_vertices);
        EXPECT_EQ(batch->vertex_count, 0u);
        EXPECT_EQ(batch->vertex_ptr, batch->vertices);
        EXPECT_EQ(batch->layout.data, nullptr);
        EXPECT_EQ(batch->layout.size, 0u);
        EXPECT_EQ(batch->layout.capacity, 0u);
        EXPECT_EQ(batch->stats.draw_calls, 0u);
        EXPECT_EQ(batch->stats.total_verts, 0u);
        EXPECT_EQ(batch->data, nullptr);
        EXPECT_EQ(batch->flush_callback, nullptr);
        ASSERT_NE(batch->vertices, nullptr);
        // Checks the whole CPU array, up to vertex_size * max_vertices bytes (2800 for the first
        // case), not just the first vertex.
        const uint8_t* cpu = (const uint8_t*)batch->vertices;
        EXPECT_TRUE(std::all_of(cpu, cpu + bytes, [](uint8_t b) { return b == 0; }));

        // The trace shows only what was asked of GL; these queries show that the driver accepted
        // it.
        GLint64 size = 0;
        GLint immutable = 0, flags = 0;
        glGetNamedBufferParameteri64v(batch->vbo, GL_BUFFER_SIZE, &size);
        glGetNamedBufferParameteriv(batch->vbo, GL_BUFFER_IMMUTABLE_STORAGE, &immutable);
        glGetNamedBufferParameteriv(batch->vbo, GL_BUFFER_STORAGE_FLAGS, &flags);
        EXPECT_EQ((uint64_t)size, bytes);
        EXPECT_EQ(immutable, GL_TRUE);
        EXPECT_EQ(flags, GL_DYNAMIC_STORAGE_BIT);
        // Holds without a bind because glCreateVertexArrays makes the object at once; a name from
        // glGenVertexArrays would not count as a vertex array until first bound.
        EXPECT_TRUE(glIsVertexArray(batch->vao));
    }
}

TEST(Batch, ListStartsEmptyAndGrowsByDoublingPlusOne)
{
    test_window();
    // The list is global, so the capacities below only hold if it starts with no storage at all.
    // These are assertions, not expectations, because every later number depends on them.
    ASSERT_EQ(batches.data, nullptr);
    ASSERT_EQ(batches.size, 0u);
    ASSERT_EQ(batches.capacity, 0u);
    // A full list grows from c to 2 * c + 1, giving 0, 1, 3, 7, 15. The second batch finds
    // capacity 1 full and gets 3, the third fits, and the fourth makes it 7.
    const size_t expected_capacity[] = {1, 3, 3, 7, 7, 7, 7, 15, 15};
    std::vector<RenderBatch*> created;
    for (size_t expected : expected_capacity) {
        created.push_back(create_batch(4, 3));
        EXPECT_EQ(batches.size, created.size());
        EXPECT_EQ(batches.capacity, expected) << "after batch " << created.size();
    }
    // Every pointer survives the reallocations, in creation order.
    EXPECT_EQ(std::vector<RenderBatch*>(batches.data, batches.data + batches.size), created);
}

TEST(Batch, AddAttribAppendsCopiesInLocationOrder)
{
    test_window();
    RenderBatch* batch = create_batch(16, 6);
    // The layout array follows the same 2 * c + 1 growth as the batch list.
    const size_t expected_capacity[] = {1, 3, 3, 7, 7, 7, 7, 15};
    std::vector<VertexAttrib> added;
    for (size_t i = 0; i < std::size(expected_capacity); i++) {
        // Every entry differs in type and size so that a swapped or repeated one is noticed: i = 5
        // gives GL_FLOAT + 5, size 9, count 2. Most of these are not real attribute formats, which
        // does no harm because this layout is never bound.
        VertexAttrib attr = {GL_FLOAT + (int)i, 4 + i, 1 + (int)(i % 4)};
        batch_add_attrib(batch, attr);
        added.push_back(attr);
        attr.count = 99; // the layout holds its own copy
        EXPECT_EQ(batch->layout.size, i + 1);
        EXPECT_EQ(batch->layout.capacity, expected_capacity[i]);
    }
    // Compared only after the last append, so the early entries have been through every
    // reallocation of the layout.
    for (size_t i = 0; i < added.size(); i++) {
        EXPECT_EQ(batch->layout.data[i].type, added[i].type) << i;
        EXPECT_EQ(batch->layout.data[i].size, added[i].size) << i;
        EXPECT_EQ(batch->layout.data[i].count, added[i].count) << i;
    }
}

// --- attribute layout --------------------------------------------------------

TEST(Batch, BindAttribsSetsOffsetsFromEarlierAttributesAndSummedStride)
{
    test_window();
    const VertexAttrib half2 = {GL_HALF_FLOAT, 2, 2};
    // Each offset is the sum of size * count over the attributes before it, and the stride is the
    // sum over all of them. In the third case half2 takes 2 * 2 = 4 bytes, so float1 starts at 12
    // + 4 = 16 and the stride is 20.
    struct Case {
        const char* name;
        std::vector<VertexAttrib> layout;
        std::vector<uint32_t> offsets;
        int stride;
    } cases[] = {
        {"float3 float4", {float3, float4}, {0, 12}, 28},
        {"float3 float4 float2 float1", {float3, float4, float2, float1}, {0, 12, 28, 36}, 40},
        {"float3 half2 float1", {float3, half2, float1}, {0, 12, 16}, 20},
        {"empty", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty layout has stride 0, and GL refuses buffer storage of 0 bytes, so the vertex
        // size is kept at 4 or more.
        RenderBatch* batch = create_batch((size_t)std::max(c.stride, 4), 10);
        for (const VertexAttrib& attr : c.layout)
            batch_add_attrib(batch, attr);
        trace_begin();
        batch_bind_attribs(batch);
        Calls calls = trace_end();

        Calls expected;
        for (uint32_t i = 0; i < c.layout.size(); i++) {
            const VertexAttrib& a = c.layout[i];
            // The index in the layout doubles as the attribute location. All attributes share
            // binding point 0, since their data is interleaved in one buffer.
            expected.push_back(gl_call("glEnableVertexArrayAttrib", batch->vao, i));
            expected.push_back(gl_call("glVertexArrayAttribFormat", batch->vao, i, a.count, a.type,
                                       GL_FALSE, c.offsets[i]));
            expected.push_back(gl_call("glVertexArrayAttribBinding", batch->vao, i, 0));
        }
        // The buffer is attached once, after the attributes, with the stride that is only known
        // when all their sizes have been added up. It is expected for the empty layout too.
        expected.push_back(
            gl_call("glVertexArrayVertexBuffer", batch->vao, 0, batch->vbo, 0, c.stride));
        EXPECT_EQ(calls, expected);

        // And the driver took it: the vertex array now describes the layout.
        for (uint32_t i = 0; i < c.layout.size(); i++) {
            // Each start value differs from the expected one, so a query that fails and writes
            // nothing cannot pass by accident.
            GLint enabled = 0, size = 0, type = 0, normalized = -1, integer = -1, offset = -1,
                  binding = -1;
            glGetVertexArrayIndexediv(batch->vao, i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            glGetVertexArrayIndexediv(batch->vao, i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
            glGetVertexArrayIndexediv(batch->vao, i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
            glGetVertexArrayIndexediv(batch->vao, i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED,
                                      &normalized);
            glGetVertexArrayIndexediv(batch->vao, i, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
            glGetVertexArrayIndexediv(batch->vao, i, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &offset);
            // glGetVertexAttribiv reads the currently bound vertex array, unlike the queries
            // above, which take the array as an argument. It is bound just for this query.
            glBindVertexArray(batch->vao);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_BINDING, &binding);
            glBindVertexArray(0);
            EXPECT_EQ(enabled, GL_TRUE) << i;
            EXPECT_EQ(size, c.layout[i].count) << i;
            EXPECT_EQ(type, c.layout[i].type) << i;
            EXPECT_EQ(normalized, GL_FALSE) << i;
            EXPECT_EQ(integer, GL_FALSE) << i;
            EXPECT_EQ(offset, (GLint)c.offsets[i]) << i;
            EXPECT_EQ(binding, 0) << i;
        }
        GLint buffer = -1, stride = -1;
        GLint64 offset = -1;
        // The binding point queries also read the bound vertex array; the index 0 they take is the
        // binding point, not an attribute.
        glBindVertexArray(batch->vao);
        glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, 0, &buffer);
        glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, 0, &stride);
        glGetInteger64i_v(GL_VERTEX_BINDING_OFFSET, 0, &offset);
        glBindVertexArray(0);
        EXPECT_EQ(buffer, (GLint)batch->vbo);
        EXPECT_EQ(stride, c.stride);
        EXPECT_EQ(offset, 0);
        // The index one past the last attribute must still be disabled. For the empty layout that
        // is attribute 0.
        GLint first_enabled = -1;
        glGetVertexArrayIndexediv(batch->vao, (GLuint)c.layout.size(),
                                  GL_VERTEX_ATTRIB_ARRAY_ENABLED, &first_enabled);
        EXPECT_EQ(first_enabled, GL_FALSE) << "attribute past the layout";
    }
}

// --- the flush test ----------------------------------------------------------

// batch_room is the rule of batch_needs_flush solved for n: the most
// vertices that fit, so one more than it needs a submission.
TEST(Batch, NeedsFlushWhenTheNewVerticesWouldReachCapacityAndRoomIsWhatFitsBefore)
{
    struct Case {
        uint32_t count, add, max;
        bool expected;
        // Comes to max - 1 - count, and to 0 where that would be negative: 2500 - 1 - 2494 = 5,
        // while 0 of 0 gives 0 and does not wrap round.
        uint32_t room;
    } cases[] = {
        {2494, 6, 2500, true, 5}, // exactly full counts as full
        {2495, 6, 2500, true, 4},
        {2490, 6, 2500, false, 9}, // 2496 < 2500
        {2493, 6, 2500, false, 6}, // 2499
        {0, 0, 0, true, 0},
        {0, 0, 1, false, 0},
        {0, 1, 1, true, 0},
        {0, 6, 2500, false, 2499},
        {2499, 0, 2500, false, 0},
        // The sum does not wrap at 32 bits: 10 + (2^32 - 6) vertices never fit.
        {10, 0xFFFFFFFAu, 2500, true, 2489},
        {0xFFFFFFF0u, 0x20u, 0xFFFFFFFFu, true, 14},
        {0xFFFFFFFEu, 0, 0xFFFFFFFFu, false, 0},
        {0xFFFFFFFFu, 1, 0xFFFFFFFFu, true, 0}, // held past the rule: nothing fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " + " + std::to_string(c.add) + " of " +
                     std::to_string(c.max));
        // A plain local object is enough, because both functions work from the counts alone. It
        // has no GL objects and never enters the global list, so this test needs no window.
        RenderBatch batch = {};
        batch.vertex_count = c.count;
        batch.max_vertices = c.max;
        batch.vertex_size = 28;
        EXPECT_EQ(batch_needs_flush(&batch, c.add), c.expected);
        const uint32_t room = batch_room(&batch);
        EXPECT_EQ(room, c.room);
        // Adding 1 cannot wrap here, as the largest room in the table is 2499.
        EXPECT_TRUE(batch_needs_flush(&batch, room + 1));
        // A room of 0 has two meanings, so nothing is checked for it: 2499 of 2500 still accepts 0
        // more vertices, while 0 of 0 needs a flush even for none.
        if (room > 0) {
            EXPECT_FALSE(batch_needs_flush(&batch, room));
        }
    }
}

// --- submission --------------------------------------------------------------

TEST(Flush, FlushBatchUploadsUsedBytesDrawsThemAndEmptiesTheBatch)
{
    test_window();
    RenderBatch* batch = create_batch(28, 30);
    batch->shader = colour_program();
    batch_add_attrib(batch, float3);
    batch_add_attrib(batch, float4);
    batch_bind_attribs(batch);
    // Starting from non-zero counters shows that flush_batch adds to them: 5 + 1 = 6 draw calls
    // and 100 + 9 = 109 vertices. The global flush starts them again instead.
    batch->stats = {5, 100};
    write_vertices(batch, 9, 1);

    trace_begin();
    flush_batch(batch);
    Calls calls = trace_end();
    EXPECT_EQ(calls, submission(batch, 9));
    EXPECT_EQ(batch->vertex_count, 0u);
    EXPECT_EQ(batch->vertex_ptr, batch->vertices);
    EXPECT_EQ(batch->stats.draw_calls, 6u);
    EXPECT_EQ(batch->stats.total_verts, 109u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// What a flush callback saw, kept in the batch's owner data.
struct CallbackView {
    // The start values of program and cursor_offset are ones a real run cannot produce, so they
    // reveal a callback that never filled them in.
    int calls = 0;
    GLint program = -1;
    uint32_t vertex_count = 0;
    ptrdiff_t cursor_offset = -1;
    BatchStats stats = {};
    uint8_t first_byte = 0;
    // Wider than vertex_count, so that -1 lies outside its range and 0 stays usable as a count to
    // leave.
    int64_t leave_count = -1; // vertex_count the callback leaves, -1 to keep it
};

static void record_callback(RenderBatch* batch)
{
    // Requires batch->data to point at a CallbackView that is still alive when the flush runs.
    CallbackView* view = (CallbackView*)batch->data;
    view->calls++;
    // This query lands in the GL trace along with the address of view->program, and the tests use
    // it to find the position of the callback among the submission's calls.
    glGetIntegerv(GL_CURRENT_PROGRAM, &view->program);
    view->vertex_count = batch->vertex_count;
    view->cursor_offset = (char*)batch->vertex_ptr - (char*)batch->vertices;
    view->stats = batch->stats;
    // Safe to read with nothing pending because the CPU array is allocated at creation, but the
    // value is then a leftover, so the test looks at it only when vertices were written.
    view->first_byte = *(uint8_t*)batch->vertices;
    if (view->leave_count >= 0)
        batch->vertex_count = (uint32_t)view->leave_count;
}

TEST(Flush, CallbackRunsWithProgramCurrentBeforeUploadAndItsCountIsUsed)
{
    test_window();
    RenderBatch* batch = create_batch(28, 30);
    batch->shader = colour_program();
    batch_add_attrib(batch, float3);
    batch_add_attrib(batch, float4);
    batch_bind_attribs(batch);
    CallbackView view;
    batch->data = &view;
    batch->flush_callback = record_callback;
    batch->stats = {2, 40};

    // Three situations: the count is kept, the callback cuts 12 pending vertices down to 3, and an
    // empty batch is flushed. In the second, 3 vertices are uploaded and drawn, yet total_verts
    // still rises by 12, because it was added up before the callback ran.
    struct Case {
        uint32_t pending;
        int64_t leave;
    } cases[] = {{6, -1}, {12, 3}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        view.leave_count = c.leave;
        int calls_before = view.calls;
        BatchStats before = batch->stats;
        write_vertices(batch, c.pending, 7);
        trace_begin();
        flush_batch(batch);
        Calls calls = trace_end();

        uint32_t drawn = c.leave >= 0 ? (uint32_t)c.leave : c.pending;
        // Built from the count the callback left. The query is inserted at index 1, after
        // glUseProgram and before the upload, which is what lets a callback set uniforms or
        // rewrite vertices in time.
        Calls expected = submission(batch, drawn);
        // The callback's own query marks where it ran.
        expected.insert(expected.begin() + 1,
                        gl_call("glGetIntegerv", GL_CURRENT_PROGRAM, &view.program));
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(view.calls, calls_before + 1);
        EXPECT_EQ(view.program, (GLint)batch->shader);
        EXPECT_EQ(view.vertex_count, c.pending);
        // The callback sees the cursor before it is rewound: 12 vertices of 28 bytes put it at
        // 336.
        EXPECT_EQ(view.cursor_offset, (ptrdiff_t)(c.pending * 28));
        if (c.pending > 0) {
            EXPECT_EQ(view.first_byte, 7);
        }
        // total_verts is counted before the callback, draw_calls after the draw.
        EXPECT_EQ(view.stats.total_verts, before.total_verts + c.pending);
        EXPECT_EQ(view.stats.draw_calls, before.draw_calls);
        EXPECT_EQ(batch->stats.draw_calls, before.draw_calls + 1);
        EXPECT_EQ(batch->stats.total_verts, before.total_verts + c.pending);
        EXPECT_EQ(batch->vertex_count, 0u);
        EXPECT_EQ(batch->vertex_ptr, batch->vertices);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Flush, GlobalFlushWithNoBatchMakesNoGlCall)
{
    test_window();
    ASSERT_EQ(batches.size, 0u);
    trace_begin();
    flush();
    EXPECT_EQ(trace_end(), Calls{});
}

// flush does not skip batches without vertices: the program is set, the callback runs, 0 bytes are
// uploaded and a draw of 0 vertices is issued. Owners can therefore rely on their callback running
// once per flush.
TEST(Flush, GlobalFlushTakesAnEmptyBatchThroughEveryStep)
{
    test_window();
    RenderBatch* batch = create_batch(28, 30);
    batch->shader = colour_program();
    CallbackView view;
    batch->data = &view;
    batch->flush_callback = record_callback;
    // These old figures must vanish: flush clears the counters before it submits, leaving 1 draw
    // call and 0 vertices, not 4 and 33.
    batch->stats = {3, 33};

    trace_begin();
    flush();
    Calls calls = trace_end();
    Calls expected = submission(batch, 0);
    expected.insert(expected.begin() + 1,
                    gl_call("glGetIntegerv", GL_CURRENT_PROGRAM, &view.program));
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(view.calls, 1);
    EXPECT_EQ(view.program, (GLint)batch->shader);
    EXPECT_EQ(batch->stats.draw_calls, 1u);
    EXPECT_EQ(batch->stats.total_verts, 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Flush, GlobalFlushCountsOnlyItsOwnSubmission)
{
    test_window();
    uint32_t program = colour_program();
    RenderBatch* early = create_batch(28, 30);
    RenderBatch* idle = create_batch(28, 30);
    early->shader = idle->shader = program;
    idle->stats = {7, 70};

    // One early submission during the frame, then the frame's global flush.
    write_vertices(early, 24, 0);
    // 24 + 6 = 30 reaches the capacity of 30, and reaching it counts as full, so an owner about to
    // add six vertices would submit first.
    ASSERT_TRUE(batch_needs_flush(early, 6));
    flush_batch(early);
    EXPECT_EQ(early->stats.draw_calls, 1u);
    EXPECT_EQ(early->stats.total_verts, 24u);
    write_vertices(early, 12, 0);
    // The counters restart for this submission, so the 24 vertices drawn early are gone from stats
    // and only the 12 pending ones remain.
    flush();
    EXPECT_EQ(early->stats.draw_calls, 1u);
    EXPECT_EQ(early->stats.total_verts, 12u);
    EXPECT_EQ(idle->stats.draw_calls, 1u);
    EXPECT_EQ(idle->stats.total_verts, 0u);
}

// After each flush, last_frame holds the frame's submissions: the early ones
// and the flush's own, and nothing of the frames before or after.
TEST(Flush, LastFrameHoldsEverySubmissionOfTheFrameTheLastFlushEnded)
{
    test_window();
    RenderBatch* batch = create_batch(28, 30);
    batch->shader = colour_program();
    struct Frame {
        std::vector<uint32_t> early; // vertices of each early submission
        uint32_t pending;            // left for the frame's flush
    };
    // The first frame makes two early submissions and the flush's own: 3 draw calls and 24 + 6 +
    // 12 = 42 vertices. The second does nothing and must give 1 and 0, even though stats still
    // reads 1 and 12 from the previous flush when it begins. That submission belongs to the frame
    // it ended and must not be counted twice.
    const Frame frames[] = {{{24, 6}, 12}, {{}, 0}, {{29}, 3}, {{1, 2, 3}, 0}};
    // Zero, because a new batch has no finished frame yet; the first early submission checks that.
    BatchStats previous = {0, 0};
    for (const Frame& f : frames) {
        uint32_t total = f.pending;
        for (uint32_t n : f.early) {
            write_vertices(batch, n, 0);
            flush_batch(batch);
            total += n;
            // Until the flush, the last frame's figures stay readable.
            EXPECT_EQ(batch->last_frame.draw_calls, previous.draw_calls);
            EXPECT_EQ(batch->last_frame.total_verts, previous.total_verts);
        }
        write_vertices(batch, f.pending, 0);
        flush();
        EXPECT_EQ(batch->last_frame.draw_calls, (uint32_t)f.early.size() + 1);
        EXPECT_EQ(batch->last_frame.total_verts, total);
        EXPECT_EQ(batch->stats.draw_calls, 1u);
        EXPECT_EQ(batch->stats.total_verts, f.pending);
        previous = batch->last_frame;
    }
}

// Submission order as the owners' callbacks see it.
static std::vector<int> flushed_ids;
// Globals, because a flush callback receives nothing but its batch. late_program has to be set
// before the flush that runs note_flush_and_create.
static uint32_t late_program = 0;
static RenderBatch* late_batch = nullptr;

// Requires batch->data to point at an int that outlives the flush.
static void note_flush(RenderBatch* batch) { flushed_ids.push_back(*(int*)batch->data); }

// The first time it runs it creates a batch, which the same flush must reach.
static void note_flush_and_create(RenderBatch* batch)
{
    // Its own id is noted before the new batch exists, so the recorded order is the order of
    // submission.
    note_flush(batch);
    if (late_batch == nullptr) {
        // Static because the new batch keeps this address after the callback has returned and
        // reads it later in the same flush.
        static int late_id = 99;
        late_batch = create_batch(28, 30);
        late_batch->shader = late_program;
        late_batch->data = &late_id;
        late_batch->flush_callback = note_flush;
    }
}

TEST(Flush, GlobalFlushGoesInCreationOrderIncludingBatchesItCreates)
{
    test_window();
    // Three batches fill the list's capacity: the one created during the
    // flush moves the list.
    int ids[] = {0, 1, 2};
    std::vector<RenderBatch*> created;
    for (int& id : ids) {
        RenderBatch* batch = create_batch(28, 30);
        batch->shader = colour_program();
        // id is a reference into ids, so this address stays valid until the end of the test and
        // differs for each batch.
        batch->data = &id;
        // The middle batch does the creating, so the flush still has batch 2 to reach after the
        // list has grown from 3 to 7 and moved. A loop holding on to the old data pointer or the
        // old size would miss a batch or read freed memory.
        batch->flush_callback = id == 1 ? note_flush_and_create : note_flush;
        write_vertices(batch, 3 * (uint32_t)id, 0);
        created.push_back(batch);
    }
    late_program = colour_program();

    trace_begin();
    flush();
    // Keeping just glUseProgram drops the creation calls made in the middle of the flush. Each of
    // the first three batches has a program of its own, so the remaining pairs identify the
    // batches.
    Calls programs = calls_named(trace_end(), {"glUseProgram"});
    ASSERT_NE(late_batch, nullptr);
    EXPECT_EQ(flushed_ids, (std::vector<int>{0, 1, 2, 99}));
    Calls expected;
    for (RenderBatch* batch : created) {
        expected.push_back(gl_call("glUseProgram", batch->shader));
        expected.push_back(gl_call("glUseProgram", 0));
    }
    expected.push_back(gl_call("glUseProgram", late_program));
    expected.push_back(gl_call("glUseProgram", 0));
    EXPECT_EQ(programs, expected);
    for (RenderBatch* batch : created)
        EXPECT_EQ(batch->stats.total_verts, 3u * *(int*)batch->data);
    EXPECT_EQ(late_batch->stats.draw_calls, 1u);
}

TEST(Flush, BufferGetsOnlyTheUsedBytesAtItsStart)
{
    test_window();
    RenderBatch* batch = create_batch(8, 16);
    batch->shader = colour_program();
    batch_add_attrib(batch, float2);
    batch_bind_attribs(batch);
    const size_t total = 8 * 16;
    // The storage was created without data, so its contents are undefined. They are read here and
    // used as the expectation for the bytes no upload touches.
    std::vector<uint8_t> initial = buffer_bytes(batch->vbo, total);

    write_vertices(batch, 4, 0x10);
    std::vector<uint8_t> first((uint8_t*)batch->vertices, (uint8_t*)batch->vertices + 32);
    flush_batch(batch);
    std::vector<uint8_t> expected = initial;
    std::copy(first.begin(), first.end(), expected.begin());
    EXPECT_EQ(buffer_bytes(batch->vbo, total), expected);

    // Stale bytes past vertex_count are never uploaded.
    memset(batch->vertices, 0xEE, total);
    // flush_batch has rewound the cursor, so these two vertices overwrite the first 16 bytes and
    // leave 0xEE in the rest of the CPU array.
    write_vertices(batch, 2, 0x80);
    std::vector<uint8_t> second((uint8_t*)batch->vertices, (uint8_t*)batch->vertices + 16);
    flush();
    // Applied on top of the earlier expectation: bytes 0 to 15 are new, 16 to 31 still come from
    // the first upload, and everything from 32 on is as it was at creation.
    std::copy(second.begin(), second.end(), expected.begin());
    EXPECT_EQ(buffer_bytes(batch->vbo, total), expected);
}

TEST(Flush, SubmissionLeavesNoProgramAndNoVertexArrayBound)
{
    test_window();
    RenderBatch* batch = create_batch(28, 30);
    batch->shader = colour_program();
    uint32_t other_program = colour_program();
    GLuint other_vao = 0;
    glCreateVertexArrays(1, &other_vao);

    // The unary plus turns the lambda into a plain function pointer, so both list entries have one
    // type. The lambda ignores its argument because flush reaches the batch through the global
    // list.
    for (void (*submit)(RenderBatch*) : {flush_batch, +[](RenderBatch*) { flush(); }}) {
        // Something else is bound first, to show that a submission ends with 0 bound and does not
        // restore the caller's state. Code that draws by itself must bind again after a flush.
        glUseProgram(other_program);
        glBindVertexArray(other_vao);
        write_vertices(batch, 3, 0);
        submit(batch);
        GLint program = -1, vao = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        EXPECT_EQ(program, 0);
        EXPECT_EQ(vao, 0);
    }
}

TEST(Flush, SubmittedTrianglesReachTheFramebuffer)
{
    test_window();
    RenderBatch* batch = create_batch(7 * sizeof(float), 12);
    batch->shader = colour_program();
    batch_add_attrib(batch, float3);
    batch_add_attrib(batch, float4);
    batch_bind_attribs(batch);

    // A red triangle on the left half, a blue one on the right.
    const float vertices[6][7] = {
        {-1, -1, 0, 1, 0, 0, 1}, {0, -1, 0, 1, 0, 0, 1}, {-0.5f, 1, 0, 1, 0, 0, 1},
        {0, -1, 0, 0, 0, 1, 1},  {1, -1, 0, 0, 0, 1, 1}, {0.5f, 1, 0, 0, 0, 1, 1},
    };
    // Owners ask this before writing: 0 + 6 is below 12, so the copy below stays inside the CPU
    // array.
    ASSERT_FALSE(batch_needs_flush(batch, 6));
    memcpy(batch->vertex_ptr, vertices, sizeof vertices);
    batch->vertex_ptr = (char*)batch->vertex_ptr + sizeof vertices;
    batch->vertex_count += 6;

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    flush();
    // In a window 800 wide, column 200 is x = -0.5 in clip space and column 600 is 0.5, the middle
    // of each triangle. Column 400 is x = 0, where the triangles meet only at the bottom edge, so
    // a point above it keeps the clear colour.
    EXPECT_EQ(read_pixel(200, 300), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(read_pixel(600, 300), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(read_pixel(400, 40), (Rgba{0, 0, 0, 255}));
}

TEST(Batch, CpuArrayThatCannotBeAllocatedEndsTheProcess)
{
    // The values are strings because they become arguments of a child process, which is needed
    // since the failure ends the process with status 1. The first case asks for 2^40 * 2^20 = 2^60
    // bytes, which fits in 64 bits but cannot be allocated.
    struct Case {
        const char* vertex_size;
        const char* max_vertices;
        const char* expected_err;
    } cases[] = {
        {"1099511627776", "1048576",
         "Error: out of memory allocating 1048576 elements of 1099511627776 bytes\n"},
        // The byte count itself does not fit in 64 bits.
        {"9223372036854775807", "4",
         "Error: out of memory allocating 4 elements of 9223372036854775807 bytes\n"},
    };
    for (const Case& c : cases) {
        ProcessResult r =
            run_process({SCENARIO_PATH, "batch-too-large", c.vertex_size, c.max_vertices});
        EXPECT_EQ(r.out, "");
        // A sanitizer build may print its own warning about so large a request, so those lines are
        // removed before comparing.
        EXPECT_EQ(without_sanitizer_lines(r.err), c.expected_err);
        EXPECT_EQ(r.status, 1);
    }
}

// --- call order ---------------------------------------------------------------

namespace
{

const int kWidth = 800;

enum Kind { SPRITE, QUAD, TEXT_SANS, TEXT_BOLD };

// Item k of a chain covers probe k and probe k + 1, 30 units below, and no
// other: wherever two items overlap, exactly one probe tells which is on top.
const float kChainX = 400.0f;
// Item 0 spans y = 55 to 95, so it covers the probes at 60 and 90 but not the one at 120. Changing
// the step, the 5-unit lead or the 40-unit height breaks this unless the others follow.
const float kChainTop = 60.0f;
const float kChainStep = 30.0f;

vec2 probe(int k) { return vec2{kChainX, kChainTop + kChainStep * (float)k}; }

// Draws item k: a 20 x 40 sprite or quad from 5 units above its probe, or
// the stem of an "I" (at least 40 texels tall) with its top there.
void draw_item(Kind kind, int k, vec4 color, Texture texture, Font* sans, Font* bold)
{
    const vec2 p = probe(k);
    if (kind == SPRITE || kind == QUAD) {
        // Sprites and quads are placed by their centre: half the height of 40 is added to a top
        // edge 5 units above the probe.
        const vec2 centre = {p.x, p.y - 5.0f + 20.0f};
        if (kind == SPRITE)
            draw_texture(texture, centre, vec2{20.0f, 40.0f}, color);
        else
            draw_quad(centre, vec2{20.0f, 40.0f}, color);
        return;
    }
    Font* font = kind == TEXT_SANS ? sans : bold;
    const Glyph& g = font->metrics.glyphs[font_glyph_slot('I')];
    // A shorter stem would not reach the next probe, 30 units down. On failure this assertion
    // leaves draw_item only, so the rest of the chain is still drawn.
    ASSERT_GE(g.height, 40);
    // Whole units, so the glyph's texels meet pixels one to one.
    const float x = std::floor(p.x - (float)g.bearing_x - (float)g.width * 0.5f);
    // Solved from glyph top = y + ascender - bearing_y, with the top set 5 units above the probe.
    // Rounding down lifts it by less than one unit more, so a stem of 40 still ends at least 34
    // units below the probe and covers the next one.
    const float y = std::floor(p.y - 5.0f - font->metrics.ascender + (float)g.bearing_y);
    draw_text(font, "I", vec2{x, y}, color);
}

// The colour of item k: twelve steps apart on every channel, all distinct.
vec4 item_color(int k) { return color8(40 + 15 * k, 230 - 12 * k, (90 + 37 * k) % 256); }

// Index of each kind's batch in creation order (quads, textures, text).
int batch_rank(Kind kind) { return kind == QUAD ? 0 : kind == SPRITE ? 1 : 2; }

struct ChainCase {
    const char* name;
    std::vector<Kind> items;
    int slots_taken_before; // sprites of distinct textures first, off the chain; -1: all but one
    // Draws of 0 vertices are left out. For the second chain, 11 is seven changes of primitive,
    // one submission for full slots, two for font changes and the last batch at flush.
    int draws;              // submissions with vertices in call order
};

const ChainCase chain_cases[] = {
    // Every item changes primitive: one submission each.
    {"sprite, quad, text in turn",
     {SPRITE, QUAD, TEXT_SANS, SPRITE, QUAD, TEXT_SANS, SPRITE, QUAD, TEXT_SANS, SPRITE, QUAD,
      TEXT_SANS},
     0,
     12},
    // The textured batch submits itself when its slots run out (at item 1),
    // and text when its font changes (items 4 and 7): both before they
    // reserve. Nine changes of primitive, those three, and the last batch.
    {"slots running out and fonts changing",
     {SPRITE, SPRITE, QUAD, TEXT_SANS, TEXT_BOLD, SPRITE, TEXT_BOLD, TEXT_SANS, QUAD, SPRITE,
      SPRITE, QUAD},
     -1,
     11},
};

// Draws the chain's items in one frame, each sprite with a texture of its
// own, and returns the number of submissions that drew vertices.
size_t draw_chain(const ChainCase& c, Font* sans, Font* bold)
{
    // With -1, max_textures - 1 slots are used up beforehand: item 0 takes the last one and the
    // sprite at item 1 finds none.
    const int before = c.slots_taken_before < 0 ? max_textures - 1 : c.slots_taken_before;
    std::vector<Texture> textures;
    // One texture per item, even for quads and text, so that item k simply uses index before + k.
    // They are white, so a sprite shows exactly its tint and can be compared with item_color.
    for (size_t i = 0; i < (size_t)before + c.items.size(); i++)
        textures.push_back(gl_texture(1, 1, {Rgba{255, 255, 255, 255}}));
    trace_begin();
    // These sprites cover only x and y from 48 to 52, far from the chain at x = 400, so they use
    // slots without touching a probe.
    for (int i = 0; i < before; i++)
        draw_texture(textures[(size_t)i], vec2{50.0f, 50.0f}, vec2{4.0f, 4.0f},
                     vec4{0.2f, 0.2f, 0.2f, 1.0f});
    for (size_t k = 0; k < c.items.size(); k++)
        draw_item(c.items[k], (int)k, item_color((int)k), textures[(size_t)before + k], sans, bold);
    flush();
    size_t draws = 0;
    // The vertex count is the last argument of glDrawArrays, so a call containing ", 0)" drew
    // nothing. The comparison adds 1 for each of the others.
    for (const std::string& call : calls_named(trace_end(), {"glDrawArrays"}))
        draws += call.find(", 0)") == std::string::npos;
    return draws;
}

Rgba at(const std::vector<Rgba>& frame, vec2 p)
{
    // Pixels are stored row by row, kWidth to a row, with y taken as the row number: probe 0 at
    // (400, 60) is element 60 * 800 + 400 = 48400.
    return frame[(size_t)p.y * kWidth + (size_t)p.x];
}

TEST_F(View, CallOrderPutsEveryLaterCallOnTopWhateverDrewIt)
{
    set_draw_order(DRAW_ORDER_CALLS);
    for (const ChainCase& c : chain_cases) {
        SCOPED_TRACE(c.name);
        // Both chains use the same probes, so the image of the previous case has to go first.
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(draw_chain(c, sans, bold), (size_t)c.draws);
        const std::vector<Rgba> frame = read_frame();
        // Probe k lies where items k - 1 and k overlap, so finding the colour of item k there
        // proves that the later call won. Probe 0 is covered by item 0 alone.
        for (size_t k = 0; k < c.items.size(); k++)
            EXPECT_EQ(rgba_text(at(frame, probe((int)k))), rgba_text(rgba8(item_color((int)k))))
                << "probe " << k;
    }
}

TEST_F(View, BatchOrderKeepsCreationOrderAtFlush)
{
    const ChainCase& c = chain_cases[0];
    // The same chain that takes 12 submissions in call order is gathered into three here.
    EXPECT_EQ(draw_chain(c, sans, bold), 3u); // one per batch, at flush
    const std::vector<Rgba> frame = read_frame();
    // Where items k - 1 and k overlap, the one in the later batch lies on
    // top; within one batch the later call.
    for (size_t k = 0; k < c.items.size(); k++) {
        // Item 0 is a sprite (rank 1) and item 1 a quad (rank 0), so probe 1 shows item 0 although
        // it was drawn earlier. At probe 2 text (rank 2) lies over the quad, so item 2 is on top
        // as in call order.
        const size_t top = k > 0 && batch_rank(c.items[k - 1]) > batch_rank(c.items[k]) ? k - 1 : k;
        EXPECT_EQ(rgba_text(at(frame, probe((int)k))), rgba_text(rgba8(item_color((int)top))))
            << "probe " << k;
    }
}

TEST_F(View, FlushPendingSubmitsOnlyBatchesHoldingVerticesInCreationOrder)
{
    // Text is drawn before the quad on purpose: call order and creation order then disagree, and
    // the expected list can tell them apart.
    draw_text(sans, "I", vec2{10.0f, 10.0f}, item_color(0));
    draw_quad(vec2{100.0f, 100.0f}, vec2{10.0f, 10.0f}, item_color(1));
    // Read before the submission, so the check below can show that flush_pending adds one to the
    // running counter.
    const uint32_t quad_calls = quad_batch->stats.draw_calls;
    trace_begin();
    flush_pending();
    const std::vector<std::string> calls =
        calls_named(trace_end(), {"glUseProgram", "glDrawArrays"});
    // Quads first (made first), then text; the empty textured batch not at all.
    const std::vector<std::string> expected = {gl_call("glUseProgram", quad_batch->shader),
                                               gl_call("glDrawArrays", GL_TRIANGLES, 0, 6),
                                               gl_call("glUseProgram", 0u),
                                               gl_call("glUseProgram", text_batch->shader),
                                               gl_call("glDrawArrays", GL_TRIANGLES, 0, 6),
                                               gl_call("glUseProgram", 0u)};
    EXPECT_EQ(calls, expected);
    // The counters go on: only flush resets them.
    EXPECT_EQ(quad_batch->stats.draw_calls, quad_calls + 1);
    EXPECT_EQ(quad_batch->vertex_count, 0u);
    EXPECT_EQ(text_batch->vertex_count, 0u);
}

TEST(DrawOrder, ValuesOutsideTheEnumAbortWithTheirHint)
{
    // The assertion aborts the process, so it has to be triggered in a child. The expected text is
    // the asserted expression as written, hint string included, so rewording either one in
    // set_draw_order means changing it here as well.
    ProcessResult r = run_process({SCENARIO_PATH, "draw-order-out-of-range"});
    expect_assertion_failure(r,
                             "(order == DRAW_ORDER_BATCHES || order == DRAW_ORDER_CALLS) && "
                             "\"order is not a DrawOrder\"",
                             "set_draw_order");
}

} // namespace
