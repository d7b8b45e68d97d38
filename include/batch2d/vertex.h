// vertex.h - vertex attributes and the layout of a batch's vertices.
#ifndef BATCH2D_VERTEX_H
#define BATCH2D_VERTEX_H

#include <stddef.h>

// One vertex attribute; its index in a layout is its GL attribute location.
typedef struct VertexAttrib {
    int type;    // GL component type (GL_FLOAT)
    size_t size; // bytes per component
    int count;   // components per vertex, 1 to 4
} VertexAttrib;

// Growable array of attributes in location order; NULL data while empty.
typedef struct VertexLayout {
    VertexAttrib* data;
    size_t size;
    size_t capacity;
} VertexLayout;

#endif
