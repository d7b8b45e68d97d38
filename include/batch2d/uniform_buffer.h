// uniform_buffer.h - fixed-size uniform blocks on uniform binding point 0.
//
// The buffer is bound to binding point 0 when it is created and never
// rebound; shader sources declare their block with `binding = 0`. Creating a
// second buffer takes point 0 from the first.
#ifndef BATCH2D_UNIFORM_BUFFER_H
#define BATCH2D_UNIFORM_BUFFER_H

#include <stddef.h>
#include <stdint.h>

typedef struct UniformBuffer {
    size_t size;  // bytes of storage, and bytes every upload copies
    uint32_t ubo; // GL buffer name
} UniformBuffer;

// Immutable storage of `size` bytes, bound at uniform binding point 0.
UniformBuffer* create_uniform_buffer(size_t size);
// Uploads `size` bytes from data into the whole buffer.
void set_uniform_data(UniformBuffer* buffer, void* data);

#endif
