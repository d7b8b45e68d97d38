// Internal: the camera matrices the shaders read now, for code that must
// measure the framebuffer's pixels in world units (hairlines).
#ifndef BATCH2D_CAMERA_UPLOADED_H
#define BATCH2D_CAMERA_UPLOADED_H

#include <batch2d/camera.h>

// Copies the matrices last uploaded into a camera-sized uniform buffer
// (upload_camera, use_camera or set_uniform_data) into *out; false, with
// *out untouched, before any such upload.
bool current_camera_matrices(CameraMatrices* out);

#endif
