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
//
// The orthographic view: a world point w is shown at
//   c + zoom * R(rotation) * (w + position.xy - c)
// with c the centre of the drawing area (the window's, for update_camera)
// and R turning clockwise on screen, as y points down. So `position` moves
// the world, and zoom and rotation pivot about the centre: to keep world
// point P in the middle, set position.xy to c - P. With zoom 1 and rotation 0
// the view is the plain translation by `position`, bit for bit. The
// perspective view translates by `position` only: zoom and rotation are
// the orthographic camera's.
//
// A camera that was never updated holds zero matrices, which draw nothing:
// uploading them with set_uniform_data fails an assertion with a hint.
// use_camera updates and uploads in one call.
#ifndef BATCH2D_CAMERA_H
#define BATCH2D_CAMERA_H

#include <batch2d/init.h>
#include <batch2d/uniform_buffer.h>
#include <batch2d/vecmath.h>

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
    float zoom;                   // scale about the centre; 1 from create_camera
    float rotation;               // radians, clockwise on screen; 0 from create_camera
} Camera;

// A camera at (pos.x, pos.y, -3) with the orthographic projection, zoom 1
// and rotation 0.
Camera* create_camera(vec2 pos);
// Recomputes both matrices from the position and the window size.
void update_camera(Camera* camera, Window window);
// The same for a drawing area of width x height units (a render target's
// texels, say) instead of the window.
void update_camera_size(Camera* camera, int width, int height);
// Submits the batches that hold vertices (flush_pending), then updates the
// camera from the window and uploads its matrices into `buffer`, a
// 128-byte uniform buffer: pending geometry keeps the camera it was drawn
// under, what is drawn from the call on gets this one.
void use_camera(Camera* camera, Window window, UniformBuffer* buffer);
// Where a point in window coordinates (y down, as the cursor position is)
// lies in the world of the orthographic camera, from its fields and the
// window's size: the inverse of world_to_screen. Framebuffer pixels do not
// enter: the camera maps window units, whatever the display's scale.
vec2 screen_to_world(const Camera* camera, Window window, vec2 screen);
// Where the orthographic camera shows a world point, in window coordinates.
vec2 world_to_screen(const Camera* camera, Window window, vec2 world);

#endif
