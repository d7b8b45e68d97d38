// Uniform buffers on binding point 0.
#include <batch2d/uniform_buffer.h>

#include <glad/gl.h>

#include "always_assert.h"
#include "gl_loaded.h"
#include <batch2d/slibs.h>
#include "uniform_upload_check.h"

// Creates fixed-size uniform buffers and overwrites them whole, with two optional hooks around
// each upload: a check asked before the bytes go to the GL and an observer told after, each
// skipped while NULL.
static NeverUpdatedCheck never_updated_check = NULL;

void set_uniform_upload_check(NeverUpdatedCheck check) { never_updated_check = check; }

static UploadObserver upload_observer = NULL;

void set_uniform_upload_observer(UploadObserver observer) { upload_observer = observer; }

// Asks the installed check, if there is one.
static bool camera_never_updated(const void* data)
{
    return never_updated_check != NULL && never_updated_check(data);
}

UniformBuffer* create_uniform_buffer(size_t size)
{
    assert_gl_loaded();
    UniformBuffer* buffer = (UniformBuffer*)sl_calloc(1, sizeof(UniformBuffer));
    buffer->size = size;
    glCreateBuffers(1, &buffer->ubo);
    // The storage is immutable, so the size is final; without GL_DYNAMIC_STORAGE_BIT the
    // glNamedBufferSubData in set_uniform_data would fail.
    glNamedBufferStorage(buffer->ubo, (GLsizeiptr)size, NULL, GL_DYNAMIC_STORAGE_BIT);
    // Each new buffer takes point 0 from the one before; set_uniform_data never binds it back.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffer->ubo);
    return buffer;
}

// Reads buffer->size bytes from data, which must hold at least that many.
void set_uniform_data(UniformBuffer* buffer, void* data)
{
    always_assert(!camera_never_updated(data) &&
                  "data is a camera's matrices before any update, was update_camera() called?");
    glNamedBufferSubData(buffer->ubo, 0, (GLsizeiptr)buffer->size, data);
    if (upload_observer != NULL)
        upload_observer(data, buffer->size);
}
