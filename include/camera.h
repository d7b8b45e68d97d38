// camera.h - view and projection matrices from the window size.
//
// The matrices are stored ready for upload as a std140 uniform block at
// binding 0 (view, then projection, each column-major): hand `m` to
// set_uniform_data of a 128-byte uniform buffer. Shaders place a point with
// projection * view * position.
//
// Orthographic (the default): window units, origin at the top-left corner,
// y growing downwards, eye-space z from 0 to -1000. Perspective: 45 degrees
// vertical field of view, near 0.1, far 100.
#ifndef BATCH2D_CAMERA_H
#define BATCH2D_CAMERA_H

#include "init.h"
#include "vecmath.h"

// A fixed underlying type: the record's layout is that of the int it was.
typedef enum CAMERA_PROJECTION : int {
    CAMERA_ORTHOGRAPHIC = 0,
    CAMERA_PERSPECTIVE = 1,
} CAMERA_PROJECTION;

// The uniform block's layout: 128 bytes, both matrices column-major.
typedef struct CameraMatrices {
    mat4 view;
    mat4 projection;
} CameraMatrices;

// All fields are public: change them directly, update_camera applies them.
typedef struct Camera {
    vec3 position;                // the view matrix translates by it
    CAMERA_PROJECTION projection; // others leave the projection matrix as it was
    CameraMatrices* m;            // zero until the first update_camera
} Camera;

// A camera at (pos.x, pos.y, -3) with the orthographic projection.
Camera* create_camera(vec2 pos);
// Recomputes both matrices from the position and the window size.
void update_camera(Camera* camera, Window window);
// The same for a drawing area of width x height units (a render target's
// texels, say) instead of the window.
void update_camera_size(Camera* camera, int width, int height);

#endif
