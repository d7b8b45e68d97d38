// camera.h - view and projection matrices from the size of where drawing
// goes: the window, or the render target bound.
//
// The matrices are stored ready for upload as a std140 uniform block at
// binding 0 (view, then projection, each column-major): upload_camera puts
// them into a 128-byte uniform buffer. Shaders place a point with
// projection * view * position.
//
// The drawing area: between begin_render_target and end_render_target the
// bound target's width x height texels, otherwise the window's size in
// window units (the size the library keeps from GLFW's size callbacks, so
// no call asks the window system). update_camera, use_camera,
// world_to_screen and screen_to_world all use it; update_camera_size takes
// an area's size from the caller.
//
// Orthographic (the default): window units, origin at the top-left corner,
// y growing downwards, eye-space z from 0 to -1000. Perspective: 45 degrees
// vertical field of view, near 0.1, far 100.
//
// The orthographic view: a world point w is shown at
//   c + zoom * R(rotation) * (w + position.xy - c)
// with c the centre of the drawing area and R turning clockwise on screen,
// as y points down. So `position` moves the world, and zoom and rotation
// pivot about the centre: to keep world point P in the middle, set
// position.xy to c - P (camera_centre_on does). With zoom 1 and rotation 0
// the view is the plain translation by `position`, bit for bit. The
// perspective view translates by `position` only: zoom and rotation are
// the orthographic camera's.
//
// A camera that was never updated holds zero matrices, which draw nothing:
// uploading them, with upload_camera or set_uniform_data, fails an
// assertion with a hint. use_camera updates and uploads in one call.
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
// zoom must be finite and not zero (a negative zoom turns the view half
// round), rotation finite, whatever the projection: update_camera,
// update_camera_size, use_camera and the two mappings fail an assertion
// with a hint otherwise.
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
// Recomputes both matrices from the position and the drawing area's size:
// the bound render target's, else the window's. No GL call.
void update_camera(Camera* camera, Window window);
// The same for an area of width x height units given by the caller (a
// render target's texels, say).
void update_camera_size(Camera* camera, int width, int height);
// Submits the batches that hold vertices (flush_pending), then uploads the
// camera's matrices into `buffer`, a 128-byte uniform buffer: pending
// geometry keeps the camera it was drawn under, what is drawn from the call
// on gets this one. The camera must have been updated.
void upload_camera(Camera* camera, UniformBuffer* buffer);
// update_camera, then upload_camera.
void use_camera(Camera* camera, Window window, UniformBuffer* buffer);
// Sets position.xy so that the orthographic camera shows `world_point` in
// the middle of an area of `area_size` units (the window's size, or a
// render target's), whatever its zoom and rotation; position.z is kept.
// Takes effect at the next update.
void camera_centre_on(Camera* camera, vec2 world_point, vec2 area_size);
// Where a point of the drawing area (window coordinates, y down, as the
// cursor position is; a bound target's texels) lies in the world of the
// orthographic camera, from its fields and the area's size: the inverse of
// world_to_screen. Framebuffer pixels do not enter: the camera maps window
// units, whatever the display's scale.
vec2 screen_to_world(const Camera* camera, Window window, vec2 screen);
// Where the orthographic camera shows a world point, in the drawing area's
// coordinates.
vec2 world_to_screen(const Camera* camera, Window window, vec2 world);

#endif
