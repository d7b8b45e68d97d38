// Resident memory of one frame of N textured quads (default 1,000,000):
//
//   bench_frame_memory [N]
//
// Draws N 4x4 quads of one image at spread positions through the textured
// batch, flushes and waits for the GL, then prints the process's resident
// memory before the frame, after it, and its peak. Quads of one image share
// a slot, so a submission holds 416 of them and the driver is handed N / 416
// draws in one frame; what it keeps for them until the frame is done is what
// this measures.
#include <glad/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/init.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

// A field of /proc/self/status in kB.
static long status_kb(const char* field)
{
    long kb = -1;
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    const size_t length = strlen(field);
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, field, length) == 0 && line[length] == ':')
            kb = strtol(line + length + 1, NULL, 10);
    if (status != NULL)
        fclose(status);
    return kb;
}

int main(int argc, char** argv)
{
    const long quads = argc > 1 ? atol(argv[1]) : 1000000;
    Window window = create_window(800, 600, "frame memory");
    setup_textures();
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    const Texture texture = load_texture("assets/cat.png");
    update_camera(camera, window);
    set_uniform_data(buffer, camera->m);
    glFinish();

    const long before = status_kb("VmRSS");
    glClear(GL_COLOR_BUFFER_BIT);
    for (long i = 0; i < quads; i++) {
        const float x = (float)((i * 13) % 800);
        const float y = (float)((i * 29) % 600);
        draw_texture(texture, vec2{x, y}, vec2{4.0f, 4.0f}, vec4{1.0f, 1.0f, 1.0f, 1.0f});
    }
    flush();
    glFinish();
    const long after = status_kb("VmRSS");
    printf("quads %ld in one frame: VmRSS %ld kB before, %ld kB after, VmHWM %ld kB\n", quads,
           before, after, status_kb("VmHWM"));
    return 0;
}
