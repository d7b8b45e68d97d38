// The unit square's vertex table, alone in its file.
//
// The quad writers read it as data. Where they could see these values the
// compiler may derive one corner's product from another's by negation
// (x * 0.5 as -(x * -0.5)), which is exact for every number but gives a
// NaN in the transform the opposite sign to the one the multiplication
// itself gives: the vertices of a NaN transform would depend on inlining.
#include <batch2d/quad.h>

const vec3 quad_vertex_positions[6] = {
    {-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},
    {-0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},  {0.5f, 0.5f, 0.0f},
};
