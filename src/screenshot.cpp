// Read-back of the window and of render targets, and PNG files of them.
#include <batch2d/screenshot.h>

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "always_assert.h"
#include <batch2d/batch.h>
#include "gl_loaded.h"
#include "log.h"
#include "pixel_store.h"
#include "png_encode.h"

namespace
{

bool fail(const char* path, const char* reason)
{
    log_line(stdout, "[Screenshot] Cannot write %s: %s", path != NULL ? path : "(null)", reason);
    return false;
}

struct PngSink {
    FILE* file;
    bool failed;
};

void write_to_file(void* context, void* data, int size)
{
    PngSink* sink = (PngSink*)context;
    if (!sink->failed && fwrite(data, 1, (size_t)size, sink->file) != (size_t)size)
        sink->failed = true;
}

// rgba: width x height pixels, top row first.
bool write_png(const char* path, int width, int height, const unsigned char* rgba)
{
    if (path == NULL || path[0] == '\0')
        return fail(path, "no path given");
    const size_t length = strlen(path);
    char* temporary = (char*)malloc(length + 8);
    if (temporary == NULL)
        return fail(path, "out of memory");
    memcpy(temporary, path, length);
    memcpy(temporary + length, ".XXXXXX", 8);
    const int fd = mkstemp(temporary);
    if (fd < 0) {
        const int error = errno;
        free(temporary);
        return fail(path, strerror(error));
    }
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    const char* reason = NULL;
    int error = 0;
    PngSink sink{fdopen(fd, "wb"), false};
    if (sink.file == NULL) {
        error = errno;
        close(fd);
    } else {
        if (!encode_png(write_to_file, &sink, width, height, rgba))
            reason = "the PNG encoder ran out of memory";
        if (fflush(sink.file) != 0 || sink.failed || fsync(fd) != 0)
            error = errno != 0 ? errno : EIO;
        if (fclose(sink.file) != 0 && error == 0)
            error = errno;
    }
    if (reason == NULL && error == 0 && rename(temporary, path) != 0)
        error = errno;
    if (reason == NULL && error != 0)
        reason = strerror(error);
    if (reason != NULL) {
        unlink(temporary);
        free(temporary);
        return fail(path, reason);
    }
    free(temporary);
    return true;
}

} // namespace

bool read_pixels(Window window, unsigned char* rgba, size_t size)
{
    assert_gl_loaded();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    const size_t needed = (size_t)width * (size_t)height * 4;
    if (rgba == NULL || size < needed) {
        log_line(stdout,
                 "[Screenshot] read_pixels: a buffer of %zu bytes for %dx%d pixels needs %zu",
                 rgba == NULL ? (size_t)0 : size, width, height, needed);
        return false;
    }
    if (needed == 0)
        return true;
    flush_pending();
    GLint read_framebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const PixelStore store = pixel_store_begin(PIXEL_PACK, 4);
    glReadnPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, (GLsizei)needed, rgba);
    pixel_store_end(&store);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_framebuffer);

    // GL rows run bottom-up: swap them into top-first order.
    const size_t row = (size_t)width * 4;
    for (int y = 0; y < height / 2; y++) {
        unsigned char* a = rgba + (size_t)y * row;
        unsigned char* b = rgba + (size_t)(height - 1 - y) * row;
        for (size_t i = 0; i < row; i++) {
            const unsigned char t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
    }
    // Blending leaves a mix of alphas in the framebuffer that the window
    // never shows.
    for (size_t i = 3; i < needed; i += 4)
        rgba[i] = 255;
    return true;
}

bool save_screenshot(Window window, const char* png_path)
{
    assert_gl_loaded();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return fail(png_path, "the window has no pixels");
    const size_t size = (size_t)width * (size_t)height * 4;
    unsigned char* rgba = (unsigned char*)malloc(size);
    if (rgba == NULL)
        return fail(png_path, "out of memory");
    bool ok = read_pixels(window, rgba, size) && write_png(png_path, width, height, rgba);
    free(rgba);
    return ok;
}

bool save_render_target(RenderTarget* target, const char* png_path)
{
    assert_gl_loaded();
    always_assert(target != NULL && "target is null, was it made by create_render_target()?");
    const size_t size = (size_t)target->width * (size_t)target->height * 4;
    unsigned char* rgba = (unsigned char*)malloc(size);
    if (rgba == NULL)
        return fail(png_path, "out of memory");
    flush_pending();
    const PixelStore store = pixel_store_begin(PIXEL_PACK, 4);
    // Row 0 is the picture's top row already (render_target.h).
    glGetTextureImage(target->texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, (GLsizei)size, rgba);
    pixel_store_end(&store);
    bool ok = write_png(png_path, target->width, target->height, rgba);
    free(rgba);
    return ok;
}
