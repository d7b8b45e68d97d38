// Internal: a check set_uniform_data makes before every upload, installed
// by a module that knows data no shader should read. The camera installs
// one that recognises the matrices of a camera never updated: all zero,
// they would draw nothing at all, with no other sign. The uniform buffer
// itself knows nothing of what it uploads.
#ifndef BATCH2D_UNIFORM_UPLOAD_CHECK_H
#define BATCH2D_UNIFORM_UPLOAD_CHECK_H

#include <stddef.h>

// True when `data` is a camera's matrices that no update has reached.
typedef bool (*NeverUpdatedCheck)(const void* data);

// Installs the check; NULL removes it.
void set_uniform_upload_check(NeverUpdatedCheck check);

// Told of every upload once it is made: the camera keeps the last matrices
// uploaded, which hairlines measure the framebuffer's pixels with.
typedef void (*UploadObserver)(const void* data, size_t size);

// Installs the observer; NULL removes it.
void set_uniform_upload_observer(UploadObserver observer);

#endif
