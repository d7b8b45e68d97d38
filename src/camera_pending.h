// Internal: the matrices of cameras that were never updated, which are all
// zero and would draw nothing if uploaded.
#ifndef BATCH2D_CAMERA_PENDING_H
#define BATCH2D_CAMERA_PENDING_H

// True when data is the `m` of a camera no update_camera has reached yet.
bool camera_never_updated(const void* data);

#endif
