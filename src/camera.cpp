// The camera's view and projection matrices, their upload, and the mapping
// between screen and world.
#include <batch2d/camera.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "always_assert.h"
#include "camera_uploaded.h"
#include <batch2d/batch.h>
#include "gl_loaded.h"
#include "render_target_bound.h"
#include <batch2d/slibs.h>
#include "uniform_upload_check.h"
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

// The query the uniform buffer asks before each upload, and upload_camera's.
static bool matrices_never_updated(const void* data)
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

// A zoom of 0 or one not finite, or a rotation not finite, makes the view
// and both mappings infinite or NaN: nothing drawn, no other sign. Checked
// in each caller, so the report names the call that was made.
#define assert_zoom_and_rotation(camera)                                                           \
    do {                                                                                           \
        always_assert(std::isfinite((camera)->zoom) && (camera)->zoom != 0.0f &&                   \
                      "camera zoom must be finite and non-zero");                                  \
        always_assert(std::isfinite((camera)->rotation) &&                                         \
                      "camera rotation must be finite (radians)");                                 \
    } while (0)

// The size of where drawing goes: the bound render target's texels, else
// the window's units as the size callbacks last reported them.
static void drawing_area(Window window, int* width, int* height)
{
    const RenderTarget* target = bound_render_target();
    if (target != NULL) {
        *width = target->width;
        *height = target->height;
        return;
    }
    const WindowSize size = window_size(window);
    *width = size.width;
    *height = size.height;
}

// The matrices last uploaded into a camera-sized uniform buffer.
static CameraMatrices uploaded_matrices;
static bool matrices_uploaded = false;

static void keep_uploaded_matrices(const void* data, size_t size)
{
    if (size != sizeof(CameraMatrices))
        return;
    memcpy(&uploaded_matrices, data, sizeof(CameraMatrices));
    matrices_uploaded = true;
}

bool current_camera_matrices(CameraMatrices* out)
{
    if (matrices_uploaded)
        *out = uploaded_matrices;
    return matrices_uploaded;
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
    set_uniform_upload_check(matrices_never_updated);
    set_uniform_upload_observer(keep_uploaded_matrices);
    return camera;
}

void update_camera(Camera* camera, Window window)
{
    always_assert(camera != NULL);
    assert_zoom_and_rotation(camera);
    int width = 0;
    int height = 0;
    drawing_area(window, &width, &height);
    update_camera_size(camera, width, height);
}

void update_camera_size(Camera* camera, int width, int height)
{
    always_assert(camera != NULL);
    assert_zoom_and_rotation(camera);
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

void upload_camera(Camera* camera, UniformBuffer* buffer)
{
    always_assert(camera != NULL && buffer != NULL);
    always_assert(buffer->size == sizeof(CameraMatrices) &&
                  "buffer is not the 128 bytes of a camera's matrices");
    assert_gl_loaded();
    always_assert(!matrices_never_updated(camera->m) &&
                  "camera was never updated, call update_camera() or update_camera_size() first");
    flush_pending();
    set_uniform_data(buffer, camera->m);
}

// The checks upload_camera makes too, first, so that a report names the
// call that was made.
void use_camera(Camera* camera, Window window, UniformBuffer* buffer)
{
    always_assert(camera != NULL && buffer != NULL);
    always_assert(buffer->size == sizeof(CameraMatrices) &&
                  "buffer is not the 128 bytes of a camera's matrices");
    assert_gl_loaded();
    assert_zoom_and_rotation(camera);
    update_camera(camera, window);
    upload_camera(camera, buffer);
}

void camera_centre_on(Camera* camera, vec2 world_point, vec2 area_size)
{
    always_assert(camera != NULL);
    // The view's own centre, half the size in single precision, so that the
    // point lands on it exactly when position and point are exact.
    camera->position.x = area_size.x * 0.5f - world_point.x;
    camera->position.y = area_size.y * 0.5f - world_point.y;
}

// The drawing area's centre and the camera's turn, in double precision: the
// mapping both ways is the view's, without its single-precision rounding.
typedef struct ScreenMapping {
    double cx, cy;       // centre of the drawing area
    double cos_r, sin_r; // of the rotation
    double zoom;
} ScreenMapping;

// Checked in each caller, so the report names the call that was made.
#define assert_orthographic(camera)                                                                \
    always_assert((camera) != NULL && (camera)->projection == CAMERA_ORTHOGRAPHIC &&               \
                  "screen and world map through the orthographic projection only")

static ScreenMapping screen_mapping(const Camera* camera, Window window)
{
    int width = 0;
    int height = 0;
    drawing_area(window, &width, &height);
    // The view's own centre: half the size, in single precision.
    return ScreenMapping{(double)((float)width * 0.5f), (double)((float)height * 0.5f),
                         cos((double)camera->rotation), sin((double)camera->rotation),
                         (double)camera->zoom};
}

vec2 world_to_screen(const Camera* camera, Window window, vec2 world)
{
    assert_orthographic(camera);
    assert_zoom_and_rotation(camera);
    const ScreenMapping s = screen_mapping(camera, window);
    const double x = ((double)world.x + (double)camera->position.x - s.cx) * s.zoom;
    const double y = ((double)world.y + (double)camera->position.y - s.cy) * s.zoom;
    return vec2{(float)(s.cx + s.cos_r * x - s.sin_r * y),
                (float)(s.cy + s.sin_r * x + s.cos_r * y)};
}

vec2 screen_to_world(const Camera* camera, Window window, vec2 screen)
{
    assert_orthographic(camera);
    assert_zoom_and_rotation(camera);
    const ScreenMapping s = screen_mapping(camera, window);
    const double x = (double)screen.x - s.cx;
    const double y = (double)screen.y - s.cy;
    // The turn back, then the zoom undone, then the centre and position.
    const double ux = (s.cos_r * x + s.sin_r * y) / s.zoom;
    const double uy = (-s.sin_r * x + s.cos_r * y) / s.zoom;
    return vec2{(float)(ux + s.cx - (double)camera->position.x),
                (float)(uy + s.cy - (double)camera->position.y)};
}
