// The camera's view and projection matrices.
#include "camera.h"

#include <GLFW/glfw3.h>

#include <cstddef>

#include "always_assert.h"
#include "slibs.h"

static_assert(sizeof(CameraMatrices) == 128, "CameraMatrices is uploaded as it lies");
static_assert(sizeof(CAMERA_PROJECTION) == sizeof(int) && offsetof(Camera, m) == 16,
              "the camera record keeps its layout");

Camera* create_camera(vec2 pos)
{
    Camera* camera = (Camera*)sl_calloc(1, sizeof(Camera));
    // z = -3 puts geometry at z = 0 inside both projections' depth ranges.
    camera->position = vec3{pos.x, pos.y, -3.0f};
    camera->m = (CameraMatrices*)sl_calloc(1, sizeof(CameraMatrices));
    return camera;
}

void update_camera(Camera* camera, Window window)
{
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    always_assert(camera != NULL);
    update_camera_size(camera, width, height);
}

void update_camera_size(Camera* camera, int width, int height)
{
    always_assert(camera != NULL);

    // Stored transposed: the memory image of the transpose is column-major.
    camera->m->view =
        mat4Transpose(mat4Translate(camera->position.x, camera->position.y, camera->position.z));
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
