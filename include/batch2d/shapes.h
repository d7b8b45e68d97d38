// shapes.h - lines, outlines, triangles, polygons, circles and rings.
//
// Every shape is triangles of QuadVertex written into the coloured batch
// `quad_batch` through its one reserve step, so shapes share the coloured
// quads' submissions and program; call setup_quads first (drawing without it
// fails an assertion). A shape with more triangles than the batch holds is
// split across submissions, always between whole triangles: it stays whole.
//
// No pixel is covered twice by one shape (rings, outlines and polylines
// included, apart from the polyline cases noted below), so a translucent
// shape has the same alpha everywhere.
//
// Degenerate input draws nothing: a non-finite coordinate, thickness or
// radius, a thickness < 0 or radius <= 0, a zero-length line, fewer points
// than the shape needs, a ring whose inner radius is not below its outer one.
// Finite input never writes a non-finite vertex: lines of any length from
// about 1e-45 up get their thickness, and a shape whose vertices would pass
// the float range (about 3.4e38) draws nothing (a polyline leaves out the
// segments that would).
//
// Hairlines: draw_line, draw_polyline and draw_rect_outline with thickness
// 0 draw lines one framebuffer pixel wide whatever the camera's zoom and
// rotation, for debug boxes and rays that must not thicken as the view
// zooms. The width comes from the camera matrices last uploaded and the
// viewport the library set (the window's framebuffer or the bound render
// target), near the shape's first point: exact for the orthographic camera,
// true at that point for a perspective one. Before any camera upload one
// world unit counts as one pixel.
//
// Circles and rings: with the orthographic camera one unit is one pixel, and
// a circle of radius r drawn with n segments is an inscribed polygon whose
// edges lie at most r * (1 - cos(pi / n)) inside the circle. draw_circle and
// draw_ring take the smallest n for which that is at most a quarter unit,
// and at least SHAPE_MIN_SEGMENTS, at most SHAPE_MAX_SEGMENTS (beyond a
// radius of about 13000 the error grows past a quarter unit).
//
// Polylines: each point is joined with a mitre (the outer edges extended to
// meet) unless the mitre is longer than SHAPE_MITRE_LIMIT times the
// thickness (segments meeting at less than about 29 degrees, a turn of more
// than about 151), where it is cut off with a bevel. Ends are cut square
// at the end points. Repeated points are skipped. Near a hairpin the inner
// corner is kept within the shorter of its two segments (the join then
// overlaps itself a little there rather than reach behind the points).
//
// Polygons are drawn as a fan from their first point: right for convex
// polygons, and for any polygon whose every point the first one can see in
// a straight line inside it. Other concave polygons get triangles outside
// their outline and overlaps.
#ifndef BATCH2D_SHAPES_H
#define BATCH2D_SHAPES_H

#include <batch2d/vecmath.h>

enum {
    SHAPE_MIN_SEGMENTS = 8,   // fewest segments draw_circle and draw_ring choose
    SHAPE_MAX_SEGMENTS = 512, // most segments they choose; counts given are capped too
};

// Mitre length (outer tip to inner corner) over thickness beyond which a
// join is bevelled, as SVG's default stroke-miterlimit.
#define SHAPE_MITRE_LIMIT 4.0f

// A quad of that thickness centred on the segment from a to b (square ends).
void draw_line(vec2 a, vec2 b, float thickness, vec4 color);
// Segments through count points with mitred joins; closed joins the last to the first.
void draw_polyline(const vec2* points, int count, float thickness, vec4 color, bool closed);
// The outline of draw_quad's rectangle (pos its centre), drawn inside it:
// four bands that do not overlap at the corners. A thickness of half the
// smaller side or more fills the rectangle.
void draw_rect_outline(vec2 pos, vec2 size, float thickness, vec4 color);
// One triangle, either winding.
void draw_triangle(vec2 a, vec2 b, vec2 c, vec4 color);
// A convex polygon of count points (at least 3), as a fan from the first.
void draw_polygon(const vec2* points, int count, vec4 color);
// A filled circle, segments from the radius as described above.
void draw_circle(vec2 centre, float radius, vec4 color);
// The same with `segments` segments (3 to SHAPE_MAX_SEGMENTS; fewer than 3 draws nothing).
void draw_circle_segments(vec2 centre, float radius, int segments, vec4 color);
// The band between the inner and outer radii (an inner radius <= 0 is a circle).
void draw_ring(vec2 centre, float inner, float outer, vec4 color);
// The same with `segments` segments (3 to SHAPE_MAX_SEGMENTS; fewer than 3 draws nothing).
void draw_ring_segments(vec2 centre, float inner, float outer, int segments, vec4 color);
// The segment count draw_circle and draw_ring choose for a radius.
int circle_segments(float radius);

#endif
