// Shapes: triangles of coloured vertices in the coloured batch.
#include <batch2d/shapes.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "always_assert.h"
#include "camera_uploaded.h"
#include "window_size.h"
#include <batch2d/batch.h>
#include <batch2d/quad.h>

namespace
{

// Writes a shape's triangles through the batch's reserve step, taking room
// for as many whole triangles as the batch has left (at least one, after a
// submission), so a shape of any size goes out in whole triangles.
struct TriangleWriter {
    char* cursor;
    uint32_t left_in_room; // triangles the last reserve made room for, not yet written
    uint64_t left;         // triangles of the shape not yet written
    vec4 color;
};

TriangleWriter begin_shape(uint64_t triangles, vec4 color)
{
    always_assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    return TriangleWriter{NULL, 0, triangles, color};
}

void reserve_room(TriangleWriter* w)
{
    RenderBatch* batch = quad_batch;
    uint32_t fit = batch_room(batch) / 3;
    if (fit == 0)
        fit = (batch->max_vertices - 1) / 3; // the reserve submits first: an empty batch's room
    const uint32_t n = w->left < fit ? (uint32_t)w->left : fit;
    w->cursor = (char*)batch_reserve(batch, n * 3);
    w->left_in_room = n;
}

void put_vertex(TriangleWriter* w, vec2 p)
{
    QuadVertex* vertex = (QuadVertex*)w->cursor;
    vertex->Position = vec3{p.x, p.y, 0.0f};
    vertex->Color = w->color;
    w->cursor += quad_batch->vertex_size;
}

void put_triangle(TriangleWriter* w, vec2 a, vec2 b, vec2 c)
{
    if (w->left_in_room == 0)
        reserve_room(w);
    put_vertex(w, a);
    put_vertex(w, b);
    put_vertex(w, c);
    w->left_in_room--;
    w->left--;
}

// Two triangles over the quad a b c d (in order round it).
void put_quad(TriangleWriter* w, vec2 a, vec2 b, vec2 c, vec2 d)
{
    put_triangle(w, a, b, c);
    put_triangle(w, a, c, d);
}

bool finite2(vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whether every point is finite: what a shape checks of its vertices
// before writing them, since finite input near the float range
// (coordinates of about 3e38, a thickness as large) can leave it.
bool all_finite(std::initializer_list<vec2> points)
{
    for (vec2 p : points)
        if (!finite2(p))
            return false;
    return true;
}

bool same_point(vec2 p, vec2 q) { return p.x == q.x && p.y == q.y; }

vec2 add_scaled(vec2 p, vec2 d, float s) { return vec2{p.x + d.x * s, p.y + d.y * s}; }

// Lengths at which the squares of a difference's components are normal
// floats: computed in float inside, in double outside.
bool float_length_holds(float length) { return length >= 1e-18f && length <= 1e18f; }

// b - a and its length in double, which holds the difference of any two
// finite floats and its squares without overflow or underflow.
double double_length(vec2 a, vec2 b, double* dx, double* dy)
{
    *dx = (double)b.x - (double)a.x;
    *dy = (double)b.y - (double)a.y;
    return std::sqrt(*dx * *dx + *dy * *dy);
}

// The length of the segment from a to b; past FLT_MAX, infinity.
float segment_length(vec2 a, vec2 b)
{
    const float length = vec2Length(vec2Subtract(b, a));
    if (float_length_holds(length))
        return length;
    double dx = 0.0, dy = 0.0;
    return (float)double_length(a, b, &dx, &dy);
}

// The left-hand unit normal of the direction from a to b (a != b, both
// finite). A segment shorter than about 1e-18 or longer than about 1e18
// would underflow or overflow its length in float (a zero-width or NaN
// line): those go through double, every other one stays in float.
vec2 unit_normal(vec2 a, vec2 b)
{
    const vec2 d = vec2Subtract(b, a);
    const float length = vec2Length(d);
    if (float_length_holds(length))
        return vec2{-d.y / length, d.x / length};
    double dx = 0.0, dy = 0.0;
    const double exact = double_length(a, b, &dx, &dy);
    return vec2{(float)(-dy / exact), (float)(dx / exact)};
}

// Whether the path prev -> p -> next turns towards the left-hand side
// (positive cross product), in double when float under- or overflows.
bool turns_left(vec2 prev, vec2 p, vec2 next)
{
    const vec2 d0 = vec2Subtract(p, prev);
    const vec2 d1 = vec2Subtract(next, p);
    const float turn = d0.x * d1.y - d0.y * d1.x;
    if (std::isfinite(turn) && std::fabs(turn) >= FLT_MIN)
        return turn > 0.0f;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    double_length(prev, p, &x0, &y0);
    double_length(p, next, &x1, &y1);
    return x0 * y1 - y0 * x1 > 0.0;
}

// The cross-section of a polyline at one point: the end of the segment
// arriving there (in_*) and the start of the one leaving (out_*), each a
// point on the left (+normal) and right side; a bevel fills the triangle
// between the two outer corners and the inner one.
struct Join {
    vec2 in_left, in_right, out_left, out_right;
    bool bevel;
    vec2 bevel_a, bevel_b, bevel_c;
};

Join join_at(const vec2* prev, vec2 p, const vec2* next, float half)
{
    Join j{};
    if (prev == NULL || next == NULL) { // a square end
        const vec2 n = prev == NULL ? unit_normal(p, *next) : unit_normal(*prev, p);
        j.in_left = j.out_left = add_scaled(p, n, half);
        j.in_right = j.out_right = add_scaled(p, n, -half);
        return j;
    }
    const vec2 n0 = unit_normal(*prev, p);
    const vec2 n1 = unit_normal(p, *next);
    const vec2 sum = vec2Add(n0, n1);
    const float sum_length = vec2Length(sum);
    const vec2 m = vec2{sum.x / sum_length, sum.y / sum_length};
    // Cosine of half the angle between the normals: the mitre reaches
    // half / c from the point, and its length over the thickness is 1 / c.
    const float c = sum_length > 1e-6f ? vec2DotProduct(m, n0) : 0.0f;
    if (c * SHAPE_MITRE_LIMIT >= 1.0f) {
        const float reach = half / c;
        j.in_left = j.out_left = add_scaled(p, m, reach);
        j.in_right = j.out_right = add_scaled(p, m, -reach);
        return j;
    }
    if (c == 0.0f) { // the path turns straight back: square ends meet
        j.in_left = add_scaled(p, n0, half);
        j.in_right = add_scaled(p, n0, -half);
        j.out_left = add_scaled(p, n1, half);
        j.out_right = add_scaled(p, n1, -half);
        return j;
    }
    // Near a hairpin the inner corner lies far back along both segments:
    // keep it within the shorter one, so the join never reaches past the
    // points the line was given.
    float reach = half / c;
    const float along = sqrtf(1.0f - c * c);
    const float shortest = fminf(segment_length(*prev, p), segment_length(p, *next));
    if (reach * along > shortest)
        reach = shortest / along;
    j.bevel = true;
    if (turns_left(*prev, p, *next)) { // the left side's corner is the inner one
        const vec2 inner = add_scaled(p, m, reach);
        j.in_left = j.out_left = inner;
        j.in_right = add_scaled(p, n0, -half);
        j.out_right = add_scaled(p, n1, -half);
        j.bevel_a = inner;
        j.bevel_b = j.in_right;
        j.bevel_c = j.out_right;
    } else {
        const vec2 inner = add_scaled(p, m, -reach);
        j.in_right = j.out_right = inner;
        j.in_left = add_scaled(p, n0, half);
        j.out_left = add_scaled(p, n1, half);
        j.bevel_a = inner;
        j.bevel_b = j.in_left;
        j.bevel_c = j.out_left;
    }
    return j;
}

// The polyline's points without repeats: a point is kept when it differs
// from the one before it (equal points are equal to the kept one), and a
// closed line also drops its trailing copies of the first point.
struct KeptPoints {
    const vec2* points;
    int end; // points past end are trailing copies of the first
    bool kept(int i) const { return i == 0 || !same_point(points[i], points[i - 1]); }
    // The next kept index after i, or -1.
    int next(int i) const
    {
        for (int j = i + 1; j < end; j++)
            if (kept(j))
                return j;
        return -1;
    }
};

vec2 circle_point(vec2 centre, float radius, int k, int segments)
{
    // The last point is the first one, exactly: the outline closes.
    if (k == segments)
        k = 0;
    const double angle = 6.283185307179586 * (double)k / (double)segments;
    return vec2{centre.x + radius * (float)cos(angle), centre.y + radius * (float)sin(angle)};
}

// Whether every point of a circle stays finite: a point is the centre plus
// the radius times a cosine or sine of at most 1, which rounds no further
// out than centre +- radius.
bool circle_fits(vec2 centre, float radius)
{
    return all_finite(
        {vec2{centre.x - radius, centre.y - radius}, vec2{centre.x + radius, centre.y + radius}});
}

int capped_segments(int segments)
{
    return segments > SHAPE_MAX_SEGMENTS ? SHAPE_MAX_SEGMENTS : segments;
}

// The world thickness of a line one framebuffer pixel wide near `at`: from
// the camera matrices the shaders read and the viewport, the area one world
// unit square covers in pixels there, whose square root is the pixels per
// unit. Exact for views that scale both axes alike (the orthographic camera
// at any zoom and rotation, into the window or a render target); for a
// perspective view it holds at `at`. One unit per pixel before any camera
// upload; 0 (nothing drawn) when the view squeezes the world flat.
float hairline_thickness(vec2 at)
{
    CameraMatrices m;
    int width = 0;
    int height = 0;
    current_viewport(&width, &height);
    if (!current_camera_matrices(&m) || width <= 0 || height <= 0)
        return 1.0f;
    // The matrices as the shaders read them: 16 floats, column by column.
    const float* view = (const float*)&m.view;
    const float* projection = (const float*)&m.projection;
    float a[16]; // projection * view
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += projection[k * 4 + r] * view[c * 4 + k];
            a[c * 4 + r] = sum;
        }
    float clip[4];
    for (int r = 0; r < 4; r++)
        clip[r] = a[0 * 4 + r] * at.x + a[1 * 4 + r] * at.y + a[3 * 4 + r];
    if (!(clip[3] != 0.0f))
        return 0.0f;
    // Pixels moved per world unit along x and y (the derivative of the
    // division by w included), each viewport axis spanning 2 in NDC.
    float j[2][2];
    for (int axis = 0; axis < 2; axis++) {
        const float half = (axis == 0 ? (float)width : (float)height) * 0.5f;
        const float ndc = clip[axis] / clip[3];
        for (int c = 0; c < 2; c++)
            j[axis][c] = half * (a[c * 4 + axis] - ndc * a[c * 4 + 3]) / clip[3];
    }
    const double area = fabs((double)j[0][0] * j[1][1] - (double)j[0][1] * j[1][0]);
    if (!(area > 0.0) || !std::isfinite(area))
        return 0.0f;
    return (float)(1.0 / sqrt(area));
}

} // namespace

void draw_line(vec2 a, vec2 b, float thickness, vec4 color)
{
    TriangleWriter w = begin_shape(2, color);
    if (thickness == 0.0f && finite2(a))
        thickness = hairline_thickness(a);
    if (!finite2(a) || !finite2(b) || !std::isfinite(thickness) || !(thickness > 0.0f) ||
        same_point(a, b))
        return;
    const vec2 n = unit_normal(a, b);
    const float half = thickness * 0.5f;
    const vec2 corners[4] = {add_scaled(a, n, half), add_scaled(a, n, -half),
                             add_scaled(b, n, -half), add_scaled(b, n, half)};
    if (!all_finite({corners[0], corners[1], corners[2], corners[3]}))
        return; // beyond the float range
    put_quad(&w, corners[0], corners[1], corners[2], corners[3]);
}

void draw_polyline(const vec2* points, int count, float thickness, vec4 color, bool closed)
{
    always_assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    if (points != NULL && count > 0 && thickness == 0.0f && finite2(points[0]))
        thickness = hairline_thickness(points[0]);
    if (points == NULL || count < 2 || !std::isfinite(thickness) || !(thickness > 0.0f))
        return;
    for (int i = 0; i < count; i++)
        if (!finite2(points[i]))
            return;
    KeptPoints k{points, count};
    if (closed)
        while (k.end > 1 && same_point(points[k.end - 1], points[0]))
            k.end--;
    int kept = 0;
    int last = 0;
    for (int i = 0; i < k.end; i++)
        if (k.kept(i)) {
            kept++;
            last = i;
        }
    if (kept < 2)
        return;
    if (kept == 2)
        closed = false; // there and back is the one segment

    const float half = thickness * 0.5f;
    const int segments = closed ? kept : kept - 1;
    int a = 0;
    int b = k.next(0);
    Join ja = join_at(closed ? &points[last] : NULL, points[a], &points[b], half);
    for (int s = 0; s < segments; s++) {
        int c = k.next(b);
        if (c < 0)
            c = closed ? 0 : -1;
        if (!closed && s == segments - 1)
            c = -1;
        const Join jb = join_at(&points[a], points[b], c >= 0 ? &points[c] : NULL, half);
        // A segment whose outline leaves the float range is left out.
        if (all_finite({ja.out_left, ja.out_right, jb.in_right, jb.in_left}) &&
            (!jb.bevel || all_finite({jb.bevel_a, jb.bevel_b, jb.bevel_c}))) {
            TriangleWriter w = begin_shape(jb.bevel ? 3 : 2, color);
            put_quad(&w, ja.out_left, ja.out_right, jb.in_right, jb.in_left);
            if (jb.bevel)
                put_triangle(&w, jb.bevel_a, jb.bevel_b, jb.bevel_c);
        }
        a = b;
        b = c;
        ja = jb;
    }
}

void draw_rect_outline(vec2 pos, vec2 size, float thickness, vec4 color)
{
    TriangleWriter w = begin_shape(8, color);
    if (thickness == 0.0f && finite2(pos))
        thickness = hairline_thickness(pos);
    if (!finite2(pos) || !finite2(size) || !std::isfinite(thickness) || !(size.x > 0.0f) ||
        !(size.y > 0.0f) || !(thickness > 0.0f))
        return;
    const float x0 = pos.x - size.x * 0.5f;
    const float y0 = pos.y - size.y * 0.5f;
    const float x1 = x0 + size.x;
    const float y1 = y0 + size.y;
    // The bands lie between these corners: finite when they are.
    if (!all_finite({vec2{x0, y0}, vec2{x1, y1}}))
        return;
    if (thickness * 2.0f >= size.x || thickness * 2.0f >= size.y) {
        put_quad(&w, vec2{x0, y0}, vec2{x0, y1}, vec2{x1, y1}, vec2{x1, y0});
        return;
    }
    // Top and bottom bands run the full width; the sides fit between them,
    // sharing their edges exactly.
    const float top = y0 + thickness;
    const float bottom = y1 - thickness;
    const float left = x0 + thickness;
    const float right = x1 - thickness;
    put_quad(&w, vec2{x0, y0}, vec2{x0, top}, vec2{x1, top}, vec2{x1, y0});
    put_quad(&w, vec2{x0, bottom}, vec2{x0, y1}, vec2{x1, y1}, vec2{x1, bottom});
    put_quad(&w, vec2{x0, top}, vec2{x0, bottom}, vec2{left, bottom}, vec2{left, top});
    put_quad(&w, vec2{right, top}, vec2{right, bottom}, vec2{x1, bottom}, vec2{x1, top});
}

void draw_triangle(vec2 a, vec2 b, vec2 c, vec4 color)
{
    TriangleWriter w = begin_shape(1, color);
    if (!finite2(a) || !finite2(b) || !finite2(c))
        return;
    put_triangle(&w, a, b, c);
}

void draw_polygon(const vec2* points, int count, vec4 color)
{
    always_assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    if (points == NULL || count < 3)
        return;
    for (int i = 0; i < count; i++)
        if (!finite2(points[i]))
            return;
    TriangleWriter w = begin_shape((uint64_t)count - 2, color);
    for (int i = 1; i + 1 < count; i++)
        put_triangle(&w, points[0], points[i], points[i + 1]);
}

int circle_segments(float radius)
{
    // Smallest n with radius * (1 - cos(pi / n)) <= 1/4.
    if (!(radius > 0.25f))
        return SHAPE_MIN_SEGMENTS;
    if (!std::isfinite(radius))
        return SHAPE_MAX_SEGMENTS;
    const double n = ceil(3.141592653589793 / acos(1.0 - 0.25 / (double)radius));
    if (n < (double)SHAPE_MIN_SEGMENTS)
        return SHAPE_MIN_SEGMENTS;
    if (n > (double)SHAPE_MAX_SEGMENTS)
        return SHAPE_MAX_SEGMENTS;
    return (int)n;
}

void draw_circle(vec2 centre, float radius, vec4 color)
{
    draw_circle_segments(centre, radius, circle_segments(radius), color);
}

void draw_circle_segments(vec2 centre, float radius, int segments, vec4 color)
{
    TriangleWriter w = begin_shape((uint64_t)capped_segments(segments), color);
    if (!finite2(centre) || !std::isfinite(radius) || !(radius > 0.0f) || segments < 3 ||
        !circle_fits(centre, radius))
        return;
    segments = capped_segments(segments);
    vec2 previous = circle_point(centre, radius, 0, segments);
    for (int k = 1; k <= segments; k++) {
        const vec2 point = circle_point(centre, radius, k, segments);
        put_triangle(&w, centre, previous, point);
        previous = point;
    }
}

void draw_ring(vec2 centre, float inner, float outer, vec4 color)
{
    draw_ring_segments(centre, inner, outer, circle_segments(outer), color);
}

void draw_ring_segments(vec2 centre, float inner, float outer, int segments, vec4 color)
{
    always_assert(quad_batch != NULL && "quad_batch is null, was setup_quads() called?");
    if (!std::isfinite(inner) || !std::isfinite(outer) || !(inner < outer))
        return;
    if (inner <= 0.0f) {
        draw_circle_segments(centre, outer, segments, color);
        return;
    }
    // The inner points lie within the outer circle.
    if (!finite2(centre) || segments < 3 || !circle_fits(centre, outer))
        return;
    segments = capped_segments(segments);
    TriangleWriter w = begin_shape((uint64_t)segments * 2, color);
    vec2 in0 = circle_point(centre, inner, 0, segments);
    vec2 out0 = circle_point(centre, outer, 0, segments);
    for (int k = 1; k <= segments; k++) {
        const vec2 in1 = circle_point(centre, inner, k, segments);
        const vec2 out1 = circle_point(centre, outer, k, segments);
        put_quad(&w, out0, in0, in1, out1);
        in0 = in1;
        out0 = out1;
    }
}
