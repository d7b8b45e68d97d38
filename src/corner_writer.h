// Internal to the quad sources: transforms the unit quad's corners four
// floats at a time and writes them into a batch's vertex array.
//
// Each lane is computed with the same single-precision operations in the
// same order as vec3Transform (m0*x + m4*y + m8*z + m12, ...), so the
// results are bit-identical to it; the vector form only keeps the corner in
// one register where the target has them.
#ifndef BATCH2D_CORNER_WRITER_H
#define BATCH2D_CORNER_WRITER_H

#include <cstring>

#include "quad.h"
#include "vecmath.h"

typedef float f32x4 __attribute__((vector_size(16)));

// The columns of a transform: lane i of column c is the entry in row i.
struct Columns {
    f32x4 c0, c1, c2, c3;
};

static inline Columns transform_columns(const mat4& m)
{
    return Columns{f32x4{m.m0, m.m1, m.m2, m.m3}, f32x4{m.m4, m.m5, m.m6, m.m7},
                   f32x4{m.m8, m.m9, m.m10, m.m11}, f32x4{m.m12, m.m13, m.m14, m.m15}};
}

// vec3Transform(q, m) in lanes 0 to 2 (lane 3 is not used).
static inline f32x4 transform_point(const Columns& m, vec3 q)
{
    return m.c0 * q.x + m.c1 * q.y + m.c2 * q.z + m.c3;
}

// The six transformed corners of the unit quad. Vertices 3 and 4 repeat
// corners 0 and 2 (the corner table is fixed and never written), so four
// transforms serve six vertices.
static inline void transform_quad_corners(const Columns& m, f32x4 out[6])
{
    out[0] = transform_point(m, quad_vertex_positions[0]);
    out[1] = transform_point(m, quad_vertex_positions[1]);
    out[2] = transform_point(m, quad_vertex_positions[2]);
    out[3] = out[0];
    out[4] = out[2];
    out[5] = transform_point(m, quad_vertex_positions[5]);
}

// Writes a position and the four floats that follow it in the vertex: the
// position's unused fourth lane is overwritten by the second store.
static inline void store_position_then_vec4(void* out, f32x4 position, f32x4 next)
{
    memcpy(out, &position, sizeof position);
    memcpy((char*)out + sizeof(vec3), &next, sizeof next);
}

#endif
