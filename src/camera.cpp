// The camera's view and projection matrices.
#include <batch2d/camera.h>

#include <cmath>
#include <cstddef>

#include "always_assert.h"
#include <batch2d/batch.h>
#include "camera_pending.h"
#include "gl_loaded.h"
#include <batch2d/slibs.h>
#include "window_size.h"

static_assert(sizeof(CameraMatrices) == 128, "CameraMatrices is uploaded as it lies");
static_assert(sizeof(CAMERA_PROJECTION) == sizeof(int) && offsetof(Camera, m) == 16,
              "the camera record keeps its layout");

// The matrices of every camera made but not yet updated. Short (a camera
// leaves it at its first update), so a look-up per upload costs nothing.
typedef struct PendingMatrices {
    CameraMatrices** data;
    size_t size;
    size_t capacity;
} PendingMatrices;

static PendingMatrices pending_matrices = {NULL, 0, 0};

bool camera_never_updated(const void* data)
{
    for (size_t i = 0; i < pending_matrices.size; i++)
        if (pending_matrices.data[i] == data)
            return true;
    return false;
}

static void forget_pending(const CameraMatrices* m)
{
    for (size_t i = 0; i < pending_matrices.size; i++) {
        if (pending_matrices.data[i] == m) {
            pending_matrices.data[i] = pending_matrices.data[--pending_matrices.size];
            return;
        }
    }
}

Camera* create_camera(vec2 pos)
{
    Camera* camera = (Camera*)sl_calloc(1, sizeof(Camera));
    // z = -3 puts geometry at z = 0 inside both projections' depth ranges.
    camera->position = vec3{pos.x, pos.y, -3.0f};
    camera->m = (CameraMatrices*)sl_calloc(1, sizeof(CameraMatrices));
    camera->zoom = 1.0f;
    camera->rotation = 0.0f;
    sl_append(&pending_matrices, camera->m);
    return camera;
}

void update_camera(Camera* camera, Window window)
{
    always_assert(camera != NULL);
    const WindowSize size = window_size(window);
    update_camera_size(camera, size.width, size.height);
}

void update_camera_size(Camera* camera, int width, int height)
{
    always_assert(camera != NULL);
    forget_pending(camera->m);

    mat4 view = mat4Translate(camera->position.x, camera->position.y, camera->position.z);
    // Zoom 1 and rotation 0 keep the plain translation, bit for bit.
    if (camera->projection == CAMERA_ORTHOGRAPHIC &&
        (camera->zoom != 1.0f || camera->rotation != 0.0f)) {
        const float cx = (float)width * 0.5f;
        const float cy = (float)height * 0.5f;
        view = mat4Multiply(view, mat4Translate(-cx, -cy, 0.0f));
        view = mat4Multiply(view, mat4Scale(camera->zoom, camera->zoom, 1.0f));
        view = mat4Multiply(view, mat4RotateZ(camera->rotation));
        view = mat4Multiply(view, mat4Translate(cx, cy, 0.0f));
    }
    // Stored transposed: the memory image of the transpose is column-major.
    camera->m->view = mat4Transpose(view);
    switch (camera->projection) {
    case CAMERA_ORTHOGRAPHIC:
        camera->m->projection =
            mat4Transpose(mat4Ortho(0.0, (double)width, (double)height, 0.0, 0.0, 1000.0));
        break;
    case CAMERA_PERSPECTIVE:
        // The field of view and the near plane are float constants widened
        // to double on purpose: pi / 4 divided in float and the float 0.1
        // (0.100000001490116...), not the double ones. The camera tests
        // compare these matrices bit for bit, so the constants stay as they
        // are.
        camera->m->projection =
            mat4Transpose(mat4Perspective((double)(3.14159265358979323846f / 4.0f),
                                          (double)width / (double)height, (double)0.1f, 100.0));
        break;
    default:
        // Unknown projections leave the previous matrix in place.
        break;
    }
}

void use_camera(Camera* camera, Window window, UniformBuffer* buffer)
{
    always_assert(camera != NULL && buffer != NULL);
    always_assert(buffer->size == sizeof(CameraMatrices) &&
                  "buffer is not the 128 bytes of a camera's matrices");
    assert_gl_loaded();
    flush_pending();
    update_camera(camera, window);
    set_uniform_data(buffer, camera->m);
}

// The window's centre and the camera's turn, in double precision: the
// mapping both ways is the view's, without its single-precision rounding.
typedef struct ScreenMapping {
    double cx, cy;       // centre of the window
    double cos_r, sin_r; // of the rotation
    double zoom;
} ScreenMapping;

// Checked in each caller, so the report names the call that was made.
#define assert_orthographic(camera)                                                                \
    always_assert((camera) != NULL && (camera)->projection == CAMERA_ORTHOGRAPHIC &&               \
                  "screen and world map through the orthographic projection only")

static ScreenMapping screen_mapping(const Camera* camera, Window window)
{
    const WindowSize size = window_size(window);
    // The view's own centre: half the size, in single precision.
    return ScreenMapping{(double)((float)size.width * 0.5f), (double)((float)size.height * 0.5f),
                         cos((double)camera->rotation), sin((double)camera->rotation),
                         (double)camera->zoom};
}

vec2 world_to_screen(const Camera* camera, Window window, vec2 world)
{
    assert_orthographic(camera);
    const ScreenMapping s = screen_mapping(camera, window);
    const double x = ((double)world.x + (double)camera->position.x - s.cx) * s.zoom;
    const double y = ((double)world.y + (double)camera->position.y - s.cy) * s.zoom;
    return vec2{(float)(s.cx + s.cos_r * x - s.sin_r * y),
                (float)(s.cy + s.sin_r * x + s.cos_r * y)};
}

vec2 screen_to_world(const Camera* camera, Window window, vec2 screen)
{
    assert_orthographic(camera);
    const ScreenMapping s = screen_mapping(camera, window);
    const double x = (double)screen.x - s.cx;
    const double y = (double)screen.y - s.cy;
    // The turn back, then the zoom undone, then the centre and position.
    const double ux = (s.cos_r * x + s.sin_r * y) / s.zoom;
    const double uy = (-s.sin_r * x + s.cos_r * y) / s.zoom;
    return vec2{(float)(ux + s.cx - (double)camera->position.x),
                (float)(uy + s.cy - (double)camera->position.y)};
}
